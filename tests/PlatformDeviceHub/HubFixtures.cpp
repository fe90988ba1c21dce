/*
 * Supplies the device, builder and types that the hub tests use in place of real plug-ins. A
 * TestType owns a TestBuilder, which makes TestDevices from a stored element, a template or a
 * communicator and adds to the type's build count each time. hubTestType() and levelScanningType()
 * make their type on first use and register it with the DeviceTypeManager, so a test has to call
 * them before it looks a type up by name.
 */
#include "HubFixtures.h"

#include "DeviceHub/DeviceTemplate.h"
#include "Communicator/ClientFactory.h"
#include "Communicator/Communicator.h"
#include "XmlReaderKit/XMLUtil.h"
#include "Common/HalvaneException.h"
#include "Common/Numbers.h"
#include "Common/XmlText.h"

#include <xercesc/dom/DOM.hpp>

using namespace xercesc;

namespace HubTest {

// Each destructor adds one and nothing here resets it, so a test compares with a value it read
// earlier.
std::atomic<int> deletions{0};

// The builders release their unique_ptr into the communicator argument, so no one else holds it
// after this call. Null stands for a device without a link.
TestDevice::TestDevice(const DeviceType& type, std::wstring uid, Communicator* communicator)
    : m_type(type), m_uid(std::move(uid)) {
    setCommunicator(communicator);
}

TestDevice::~TestDevice() {
    ++deletions;
}

// The id is escaped because it can hold characters that XML reserves. A device without a
// communicator writes no connection element.
void TestDevice::toXmlInternal(std::wostream& out, int indent) const {
    out << std::wstring(static_cast<size_t>(indent), L'\t') << L"<id>"
        << Common::Xml::escape(std::wstring_view(getId())) << L"</id>\n";
    if (Communicator* communicator = getCommunicator())
        communicator->toXml(out, indent);
}

class TestBuilder : public DeviceBuilder {
public:
    TestBuilder(TestType& type, bool scanLevels) : m_type(type), m_scanLevels(scanLevels) {}

    Device* build(DOMNode* node) override {
        // Counted before anything is checked, so builds that return null or throw are included.
        ++m_type.m_builds;
        const DOMElement* device = nullptr;
        const DOMElement* projector = nullptr;
        if (m_scanLevels) {
            // Goes down through the first child of each level's first node and looks at all
            // siblings there. Children of later siblings are not visited. A later match replaces
            // an earlier one, so the last and deepest "device" and "Projector" win.
            for (DOMNode* level = node; level; level = level->getFirstChild()) {
                for (DOMNode* n = level; n; n = n->getNextSibling()) {
                    if (n->getNodeType() != DOMNode::ELEMENT_NODE)
                        continue;
                    const auto name = Common::Xml::nodeName(*n);
                    if (name == L"device")
                        device = static_cast<const DOMElement*>(n);
                    else if (name == L"Projector")
                        projector = static_cast<const DOMElement*>(n);
                }
            }
        } else if (node && node->getNodeType() == DOMNode::ELEMENT_NODE) {
            device = static_cast<const DOMElement*>(node);
        }
        if (!device)
            return nullptr;
        const std::wstring uid = XMLUtil::requiredAttribute(device, L"UID", L"Device UID is invalid");
        if (uid == L"none")
            return nullptr;
        const DOMElement* id = Common::Xml::firstChildElement(*device, L"id");
        if (!id)
            throw HalvaneParseException(L"Device id incorrect");
        // Held by a unique_ptr until the end, so the device is freed if one of the steps below
        // throws.
        auto made = std::make_unique<TestDevice>(
            m_type, uid,
            ClientFactory::buildCommunicator(Common::Xml::firstChildElement(*device, L"connection")).release());
        made->updateId(Common::Xml::textContent(*id));
        made->setName(Common::Xml::attribute(*device, L"name").value_or(L""));
        made->setVersion(Common::Xml::attribute(*device, L"version").value_or(L""));
        if (projector) {
            made->projectorWidth = Common::parseInt(Common::Xml::attribute(*projector, L"Width").value_or(L""));
            made->projectorHeight = Common::parseInt(Common::Xml::attribute(*projector, L"Height").value_or(L""));
        }
        return made.release();
    }

    Device* build(const DeviceTemplate& deviceTemplate) override {
        ++m_type.m_builds;
        return new TestDevice(m_type, L"HubTest-" + deviceTemplate.getLocationDes(),
                              deviceTemplate.createCommunicator().release());
    }

    // Uses the given communicator itself and reads its location first, so it must not be null.
    Device* build(Communicator* communicator) override {
        ++m_type.m_builds;
        return new TestDevice(m_type, L"HubTest-" + communicator->getLocationDes(), communicator);
    }

private:
    TestType& m_type;
    const bool m_scanLevels;
};

// The holder base is initialised first, so builder.get() is valid when DeviceType receives it. At
// that moment the type is not complete, but TestBuilder merely stores the reference.
TestType::TestType(const std::wstring& name, bool scanLevels)
    : TestBuilderHolder{std::make_unique<TestBuilder>(*this, scanLevels)},
      DeviceType(name, L"1.0", L"Projector", nullptr, builder.get()) {}

// Defined here because the unique_ptr needs the complete TestBuilder to delete it, and the header
// just declares that class.
TestType::~TestType() = default;

// Every TestType counts as the same type, whatever its name. Null gives false, since dynamic_cast
// passes it through.
bool TestType::isSameType(const DeviceType* other) const {
    return dynamic_cast<const TestType*>(other) != nullptr;
}

// The outer static makes the registration run once, even with several threads. The type itself is
// static as well, so the reference given to the registry stays valid.
const TestType& hubTestType() {
    static const TestType& type = []() -> const TestType& {
        static TestType made(L"HubTest", false);
        DeviceTypeManager::getInstance().addDeviceType(made);
        return made;
    }();
    return type;
}

const TestType& levelScanningType() {
    static const TestType& type = []() -> const TestType& {
        static TestType made(DeviceTypeManager::phantomProjectorTypeName, true);
        DeviceTypeManager::getInstance().addDeviceType(made);
        return made;
    }();
    return type;
}

// Both arguments go into the text unescaped, so they must not contain characters that XML
// reserves.
std::wstring description(const std::wstring& uid, const std::wstring& id) {
    return L"<device type=\"HubTest\" name=\"Left\" UID=\"" + uid + L"\" password=\"\" version=\"1.0\"><id>" + id +
           L"</id><connection type=\"ETHERNET\"><address>10.0.0.5</address><port>3002</port></connection></device>";
}

}  // namespace HubTest
