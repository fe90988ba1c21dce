/*
 * Turns a stored XML element, a template or a bare communicator into a ready device, and describes
 * that kind of device to the framework. The build() variants first obtain a communicator and then
 * meet in buildOver(), where constructing the device probes the server. getPrevisorType() creates
 * the builder, the locator and the type together on first use, and initializePrevisor() enters
 * that one type in the device type manager, for broadcast and for normal use.
 */
#include "DeviceManager/Previsor/device/PrevisorType.h"

#include "DeviceManager/Previsor/device/Previsor.h"
#include "DeviceManager/Previsor/locator/PrevisorLocator.h"
#include "DeviceManager/Jaydev/MarshalJson.h"
#include "DeviceManager/Jaydev/MarshalTypes.h"
#include "Communicator/ClientFactory.h"
#include "DeviceHub/DeviceTemplate.h"
#include "Devices/ContentLayoutCommands.h"
#include "XmlReaderKit/XMLUtil.h"

#include <log4cxx/logger.h>

#include <memory>

namespace {

// A device over `communicator` (owned), named `name`; null, with the communicator freed, when
// the server cannot be probed.
Device* buildOver(std::unique_ptr<Communicator> communicator, const std::wstring& name,
                  std::chrono::milliseconds callTimeout) {
    if (!communicator)
        return nullptr;
    // Construction makes remote calls and can throw. The unique_ptr also frees the finished device
    // if setName() throws.
    try {
        auto device = std::make_unique<Previsor>(communicator.release(), callTimeout);  // owns it from here on
        device->setName(name);
        return device.release();
    } catch (...) {
        return nullptr;
    }
}

// Leaves an existing registration under this name in place. The element converter is made first
// because the list converter is built on it.
void registerTextListConverter() {
    Jaydev::MarshalJson& registry = Jaydev::MarshalJson::instance();
    if (registry.isRegistered("std::vector<std::wstring>"))
        return;
    // Made once and never deleted, as every converter.
    static Jaydev::JTypeWString* const text = new Jaydev::JTypeWString();
    static Jaydev::JTypeVector<std::wstring>* const texts =
        new Jaydev::JTypeVector<std::wstring>(text, Jaydev::JTypeWString::refusal());
    registry.registerType<std::vector<std::wstring>>(texts, "std::vector<std::wstring>");
}

}  // namespace

PrevisorBuilder::PrevisorBuilder() : PrevisorBuilder(std::chrono::milliseconds(Previsor::kCallTimeoutMs)) {}

PrevisorBuilder::PrevisorBuilder(std::chrono::milliseconds callTimeout) : m_callTimeout(callTimeout) {}

PrevisorBuilder::~PrevisorBuilder() = default;

Device* PrevisorBuilder::build(xercesc::DOMNode* node) {
    // Also makes the later static_cast to DOMElement valid.
    if (!node || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
        return nullptr;
    std::unique_ptr<Communicator> communicator;
    for (const xercesc::DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
        if (XMLUtil::fromXMLCh(child->getNodeName()) == L"connection")
            communicator = ClientFactory::buildCommunicator(child);  // the last one wins
    // Runs outside the try block of buildOver(), so a missing name leaves as an exception and not
    // as null. The unique_ptr frees the communicator on the way out.
    const std::wstring name =
        XMLUtil::requiredAttribute(static_cast<const xercesc::DOMElement*>(node), L"name", L"Device name is invalid");
    return buildOver(std::move(communicator), name, m_callTimeout);
}

Device* PrevisorBuilder::build(const DeviceTemplate& deviceTemplate) {
    return buildOver(deviceTemplate.createCommunicator(), L"Previsor", m_callTimeout);
}

Device* PrevisorBuilder::build(Communicator* communicator) {
    return buildOver(std::unique_ptr<Communicator>(communicator), L"Previsor", m_callTimeout);
}

PrevisorType::PrevisorType(DeviceFramework1Locator* locator, DeviceBuilder* builder)
    : DeviceType(L"PVS", L"1.0", L"Projector", locator, builder) {}

PrevisorType::~PrevisorType() = default;

std::vector<std::wstring> PrevisorType::getKnownModels() const {
    return {};
}

bool PrevisorType::supports(const Halvane::DeviceFramework2::Device::Cmd& cmd) const {
    if (dynamic_cast<const Halvane::DeviceFramework2::ContentLayoutCommands::SetPointOfView*>(&cmd))
        return true;
    return DeviceType::supports(cmd);
}

// Compares by class, so two separate instances count as the same type, and null gives false.
bool PrevisorType::isSameType(const DeviceType* other) const {
    return dynamic_cast<const PrevisorType*>(other) != nullptr;
}

const DeviceType& getPrevisorType() {
    // Made once, with the builder and locator it keeps for the life of the process.
    struct Made {
        PrevisorBuilder builder;
        PrevisorLocator locator;
        // Members are initialised in declaration order, so the builder and the locator exist
        // before the type receives their addresses. The comma expression registers the text list
        // converter first and then yields &locator as the first argument.
        PrevisorType type{(registerTextListConverter(), &locator), &builder};
    };
    static Made made;
    return made.type;
}

void initializePrevisor() {
    static const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Zentrik.Previsor.PrevisorLoader");
    LOG4CXX_INFO(logger, "Initializing previsor support...");
    Jaydev::MarshalJson::instance();
    DeviceTypeManager& registry = DeviceTypeManager::getInstance();
    registry.addBroadcastDeviceType(getPrevisorType());
    registry.addDeviceType(getPrevisorType());
}
