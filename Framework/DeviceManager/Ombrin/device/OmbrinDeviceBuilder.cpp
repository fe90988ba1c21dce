#include "DeviceManager/Ombrin/device/OmbrinDeviceBuilder.h"

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "Common/HalvaneException.h"
#include "Common/XmlText.h"
#include "Communicator/ClientFactory.h"
#include "Communicator/Communicator.h"
#include "DeviceHub/DeviceTemplate.h"
#include <xercesc/dom/DOMElement.hpp>
#include <log4cxx/logger.h>
#include <memory>
#include <string>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinDeviceBuilder");

const wchar_t* const kTemplateDeviceName = L"Q6M";

Device* newDevice(const std::wstring& name, Communicator* communicator, const std::wstring& id) {
    return new Halvane::DeviceFramework2::OmbrinDevice(name, communicator, id, nullptr, false);
}
}  // namespace

OmbrinDeviceBuilder* OmbrinDeviceBuilder::getInstance() {
    // Made once for the process (the function-local static is initialised thread-safely).
    static OmbrinDeviceBuilder* const instance = new OmbrinDeviceBuilder();
    return instance;
}

OmbrinDeviceBuilder::~OmbrinDeviceBuilder() = default;

Device* OmbrinDeviceBuilder::build(xercesc::DOMNode* node) {
    if (!node || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
        return nullptr;
    std::wstring id;
    std::unique_ptr<Communicator> communicator;
    for (xercesc::DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        const std::wstring childName = Common::Xml::nodeName(*child);
        if (childName == L"id") {
            const xercesc::DOMNode* text = child->getFirstChild();
            if (!text)
                HALVANE_THROW(HalvaneParseException, L"Device id incorrect");
            // The parser has resolved the escapes that the saved form writes.
            id = Common::Xml::toWString(text->getNodeValue());
        } else if (childName == L"connection") {
            communicator = ClientFactory::buildCommunicator(child);
        }
    }
    const auto* element = static_cast<const xercesc::DOMElement*>(node);
    const std::wstring name = Common::Xml::attribute(*element, L"name").value_or(std::wstring());
    if (id.empty())
        HALVANE_THROW(HalvaneParseException, L"Device id incorrect");
    if (!communicator)
        HALVANE_THROW(HalvaneParseException, L"Device communicator invalid");
    return newDevice(name, communicator.release(), id);
}

Device* OmbrinDeviceBuilder::build(const DeviceTemplate& deviceTemplate) {
    return newDevice(kTemplateDeviceName, deviceTemplate.createCommunicator().release(), std::wstring());
}

Device* OmbrinDeviceBuilder::build(Communicator* communicator) {
    return newDevice(kTemplateDeviceName, communicator, std::wstring());
}

DaventasDeviceBuilder* DaventasDeviceBuilder::getInstance() {
    LOG4CXX_ERROR(logger, "The Velkor projector's devices cannot be built by this plug-in yet");
    return nullptr;
}
