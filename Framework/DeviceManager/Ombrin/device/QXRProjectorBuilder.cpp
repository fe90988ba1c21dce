#include "DeviceManager/Ombrin/device/QXRProjectorBuilder.h"

#include "DeviceManager/Ombrin/device/QXRProjector.h"
#include "DeviceManager/Ombrin/device/QXRProjectorType.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"
#include "Communicator/RoutedAsyncServiceClientCommunicator.h"
#include "DeviceHub/DeviceTemplate.h"
#include <xercesc/dom/DOMElement.hpp>
#include <log4cxx/logger.h>
#include <memory>
#include <string>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.QXR.QXRProjectorBuilder");

const char* const kProjectorHint = "Projector";

// The text of the first child element `name` of `parent`; "" without one.
std::wstring childText(const xercesc::DOMNode& parent, const wchar_t* name) {
    const xercesc::DOMElement* child = Common::Xml::firstChildElement(parent, name);
    return child ? Common::Xml::textContent(*child) : std::wstring();
}

}  // namespace

QXRProjectorBuilder* QXRProjectorBuilder::getInstance() {
    // Made once for the process (the function-local static is initialised thread-safely).
    static QXRProjectorBuilder* const instance = new QXRProjectorBuilder();
    return instance;
}

QXRProjectorBuilder::~QXRProjectorBuilder() = default;

Device* QXRProjectorBuilder::build(xercesc::DOMNode* node) {
    if (!node || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE || Common::Xml::nodeName(*node) != L"device")
        return nullptr;
    const xercesc::DOMElement* connection = Common::Xml::firstChildElement(*node, L"connection");
    if (!connection)
        return nullptr;
    const std::wstring hint = childText(*connection, L"hint");
    const std::wstring uid = childText(*connection, L"uid");
    const std::wstring url = childText(*connection, L"url");
    if (hint.empty() || uid.empty() || url.empty())
        return nullptr;

    auto communicator = std::make_unique<RoutedAsyncServiceClientCommunicator>(
        Common::wideToUtf8(uid), Common::wideToUtf8(hint), url, qxrProjectorServiceClient());
    {
        // The projector must be there before a device is made for it; the interpreter goes
        // before its communicator.
        Jaydev::JsonInterpreter details(communicator.get());
        const Jaydev::DeviceMessage reply = details.sendMethodMsg("get:details");
        if (!Halvane::DeviceFramework2::isDetailsReply(reply)) {
            LOG4CXX_WARN(logger, "No web-service projector " << Common::wideToUtf8(uid) << " at "
                                                             << Common::wideToUtf8(url) << ": get:details answered "
                                                             << reply.toString());
            return nullptr;
        }
    }
    return new Halvane::DeviceFramework2::QXRProjector(url, communicator.release(), uid, nullptr);
}

Device* QXRProjectorBuilder::build(const DeviceTemplate& deviceTemplate) {
    const DeviceTemplateDetails details = deviceTemplate.getDetails(nullptr);
    const std::wstring location = deviceTemplate.getCommunicatorTemplate().getLocationDes();
    auto communicator = std::make_unique<RoutedAsyncServiceClientCommunicator>(
        Common::wideToUtf8(location), kProjectorHint, details.getDescription(), qxrProjectorServiceClient());
    // The device owns the communicator from its first base on, also when its construction fails.
    return new Halvane::DeviceFramework2::QXRProjector(details.getId(), communicator.release(), location, nullptr);
}

Device* QXRProjectorBuilder::build(Communicator* communicator) {
    delete communicator;
    return nullptr;
}
