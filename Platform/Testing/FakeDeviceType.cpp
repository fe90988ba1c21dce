/*
 * Makes fake device types and the builder that turns a stored element, a template or a
 * communicator into a FakeDevice. A type is obtained through a process-wide registry, which
 * creates it and registers it with the type manager the first time its name is asked for. Each
 * build starts from a copy of the type's defaults, fills in what its source provides and raises
 * the type's build count.
 */
#include "Testing/FakeDeviceType.h"

#include "DeviceHub/DeviceTemplate.h"
#include "Communicator/ClientFactory.h"
#include "Communicator/Communicator.h"
#include "XmlReaderKit/XMLUtil.h"
#include "Common/XmlText.h"

#include <xercesc/dom/DOM.hpp>

#include <map>

using namespace xercesc;

namespace PlatformTesting {

class FakeDeviceBuilder : public DeviceBuilder {
public:
    explicit FakeDeviceBuilder(FakeDeviceType& type) : m_type(type) {}

    Device* build(DOMNode* node) override {
        const DOMElement* device = nullptr;
        // The outer loop steps down through first children and the inner one scans the siblings at
        // that depth. In <a><b/><device/></a> the first level holds a, the second b and then the
        // device, which ends both loops.
        for (DOMNode* level = node; level && !device; level = level->getFirstChild())
            for (DOMNode* n = level; n && !device; n = n->getNextSibling())
                if (n->getNodeType() == DOMNode::ELEMENT_NODE && Common::Xml::nodeName(*n) == L"device")
                    device = static_cast<const DOMElement*>(n);
        if (!device)
            return nullptr;
        FakeDevice::Config config = defaults();
        config.uid = XMLUtil::requiredAttribute(device, L"UID", L"Device UID is invalid");
        config.name = Common::Xml::attribute(*device, L"name").value_or(L"");
        config.version = Common::Xml::attribute(*device, L"version").value_or(L"");
        if (const DOMElement* id = Common::Xml::firstChildElement(*device, L"id"))
            config.id = Common::Xml::textContent(*id);
        // release() gives the communicator up to the config; otherwise the temporary pointer would
        // destroy it at the end of this statement.
        config.communicator =
            ClientFactory::buildCommunicator(Common::Xml::firstChildElement(*device, L"connection")).release();
        // Counted after the attributes and the communicator are in hand, so an exception from
        // those steps leaves the count as it was.
        ++m_type.m_builds;
        return new FakeDevice(std::move(config));
    }

    Device* build(const DeviceTemplate& deviceTemplate) override {
        FakeDevice::Config config = defaults();
        config.mac = deviceTemplate.getLocationDes();
        config.communicator = deviceTemplate.createCommunicator().release();
        ++m_type.m_builds;
        return new FakeDevice(std::move(config));
    }

    Device* build(Communicator* communicator) override {
        FakeDevice::Config config = defaults();
        // A null communicator is accepted and gives an empty MAC.
        config.mac = communicator ? communicator->getLocationDes() : std::wstring();
        config.communicator = communicator;
        ++m_type.m_builds;
        return new FakeDevice(std::move(config));
    }

private:
    FakeDevice::Config defaults() const {
        FakeDevice::Config config = m_type.deviceDefaults();
        config.type = &m_type;
        config.communicator = nullptr;
        return config;
    }
    FakeDeviceType& m_type;
};

// The builder receives *this while the type is still being made, which works because it only
// stores the reference. Without a builder the base gets null.
FakeDeviceType::FakeDeviceType(const std::wstring& name, bool withBuilder)
    : FakeBuilderHolder{withBuilder ? std::make_unique<FakeDeviceBuilder>(*this) : nullptr},
      DeviceType(name, L"1.0", L"Projector", nullptr, builder.get()) {}

// Defined here, where FakeDeviceBuilder is complete, as the unique_ptr needs that to delete it.
FakeDeviceType::~FakeDeviceType() = default;

FakeDeviceType& FakeDeviceType::named(const std::wstring& name, bool withBuilder) {
    // Types outlive every device: they stay until the process ends.
    static std::mutex mutex;
    static std::map<std::wstring, std::unique_ptr<FakeDeviceType>> types;
    std::lock_guard<std::mutex> lock(mutex);
    // A new name gets an empty slot, filled below under the same lock, so two threads asking at
    // once share one type.
    auto& type = types[name];
    if (!type) {
        // Uses new because the constructor is private and make_unique cannot reach it.
        type.reset(new FakeDeviceType(name, withBuilder));
        DeviceTypeManager::getInstance().addDeviceType(*type);
        DeviceTypeManager::getInstance().addBroadcastDeviceType(*type);
    }
    return *type;
}

// Compares by name rather than address; null or another kind of type answers false.
bool FakeDeviceType::isSameType(const DeviceType* other) const {
    const auto* fake = dynamic_cast<const FakeDeviceType*>(other);
    return fake && fake->getName() == getName();
}

FakeDevice::Config FakeDeviceType::deviceDefaults() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_defaults;
}

void FakeDeviceType::setDeviceDefaults(FakeDevice::Config defaults) {
    // A link belongs to one device, so it must not be kept in defaults that are copied into many.
    defaults.communicator = nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaults = std::move(defaults);
}

}  // namespace PlatformTesting
