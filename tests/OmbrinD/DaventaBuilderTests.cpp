/*
 * Checks how the builder turns a saved XML element, a communicator or a device template into a
 * DaventaDevice. A saved element brings its own id, so the projector is not asked for one, while
 * the communicator path takes the id from the projector. An element with a missing or empty id, or
 * with no connection, ends in a HalvaneParseException, whereas null and nodes that are not
 * elements give nullptr. The builder is one shared instance, reached through getInstance.
 */
#include "DaventaFixtures.h"

#include "DeviceManager/Ombrin/device/DaventaDevice.h"
#include "DeviceManager/Ombrin/device/DaventasDeviceBuilder.h"
#include "DeviceManager/Ombrin/device/OmbrinDeviceType.h"
#include "Common/HalvaneException.h"
#include "Common/XmlParse.h"
#include "Common/Utf.h"
#include "Communicator/Communicator.h"
#include "DeviceHub/DeviceTemplate.h"
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using Halvane::DeviceFramework2::DaventaDevice;
using namespace OmbrinTest;

namespace {

// The address goes into the XML unescaped, so it must hold no markup characters.
std::string connectionOf(const std::string& address) {
    return "<connection type=\"ETHERNET\"><address>" + address + "</address><port>3003</port></connection>";
}

}  // namespace

TEST(DaventasDeviceBuilder, IsTheVariantTypesBuilder) {
    DaventasDeviceBuilder* builder = DaventasDeviceBuilder::getInstance();
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder, DaventasDeviceBuilder::getInstance());
    EXPECT_EQ(getDaventasDeviceType().getBuilder(), builder);
}

TEST(DaventasDeviceBuilder, BuildsFromSavedElementsTemplatesAndCommunicators) {
    VelkorTables tables;
    VelkorProjector projector(kVelkorBuilder);
    DaventasDeviceBuilder& builder = *DaventasDeviceBuilder::getInstance();
    const std::string address = hostAddress(kVelkorBuilder);

    // The element has no name attribute, which build accepts and turns into an empty name, unlike
    // a missing id.
    Common::Xml::DocumentPtr document =
        Common::Xml::parseText("<device><id>saved-id</id>" + connectionOf(address) + "</device>");
    ASSERT_TRUE(document);
    // The result is a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<Device> saved(builder.build(document->getDocumentElement()));
    ASSERT_NE(dynamic_cast<DaventaDevice*>(saved.get()), nullptr);
    EXPECT_EQ(saved->getName(), L"") << "no name attribute";
    EXPECT_EQ(saved->getId(), L"saved-id");
    EXPECT_EQ(&saved->getType(), &getDaventasDeviceType());
    // A count of zero shows that the saved id was taken as it stands.
    EXPECT_EQ(projector->count("get", "NET+HOST"), 0u);
    saved.reset();

    std::unique_ptr<Device> fromCommunicator(builder.build(projector.projector.communicator()));
    ASSERT_NE(dynamic_cast<DaventaDevice*>(fromCommunicator.get()), nullptr);
    EXPECT_EQ(fromCommunicator->getName(), L"Velkor");
    EXPECT_EQ(fromCommunicator->getId(), Common::utf8ToWide(TestProjector::kHostName)) << "asked from the projector";
    fromCommunicator.reset();

    // Declared before the template and the device, so the communicator lent to the template by raw
    // pointer outlives both.
    std::unique_ptr<Communicator> link(projector.projector.communicator());
    const DeviceTemplate discovered(getDaventasDeviceType(), link.get());
    std::unique_ptr<Device> fromTemplate(builder.build(discovered));
    ASSERT_NE(dynamic_cast<DaventaDevice*>(fromTemplate.get()), nullptr);
    EXPECT_EQ(fromTemplate->getName(), L"Velkor");
}

TEST(DaventasDeviceBuilder, RefusesIncompleteElementsAndBuildsNothingOfOtherNodes) {
    // Nothing listens on this host: no refusal reaches a projector.
    const std::string connection = connectionOf(hostAddress(kVelkorBuilderRefusals));
    struct Case {
        const char* name;
        std::string xml;
        const wchar_t* message;
    };
    // An empty id and a missing one give the same message, on whichever side of the connection the
    // id stands; a missing connection has a message of its own.
    const Case cases[] = {
        {"empty id before the connection", "<device><id/>" + connection + "</device>", L"Device id incorrect"},
        {"empty id after the connection", "<device name=\"P\">" + connection + "<id></id></device>",
         L"Device id incorrect"},
        {"no id", "<device name=\"P\">" + connection + "</device>", L"Device id incorrect"},
        {"no connection", "<device name=\"P\"><id>x</id></device>", L"Device communicator invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Common::Xml::DocumentPtr document = Common::Xml::parseText(c.xml);
        ASSERT_TRUE(document);
        try {
            // The communicator made before a refusal is freed (the sanitizer builds check it).
            std::unique_ptr<Device>(DaventasDeviceBuilder::getInstance()->build(document->getDocumentElement()));
            ADD_FAILURE() << "built";
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(e.getMessage(), c.message);
        }
    }
    Common::Xml::DocumentPtr document =
        Common::Xml::parseText("<device><!-- saved by hand -->text<id>x</id>" + connection + "</device>");
    ASSERT_TRUE(document);
    // The element has four children: a comment, the text "text", the id and the connection.
    // Skipping the elements leaves the first two for build.
    for (xercesc::DOMNode* child = document->getDocumentElement()->getFirstChild(); child;
         child = child->getNextSibling()) {
        if (child->getNodeType() == xercesc::DOMNode::ELEMENT_NODE)
            continue;
        EXPECT_EQ(DaventasDeviceBuilder::getInstance()->build(child), nullptr);
    }
    // build is overloaded, so the cast makes the null a DOM node pointer.
    EXPECT_EQ(DaventasDeviceBuilder::getInstance()->build(static_cast<xercesc::DOMNode*>(nullptr)), nullptr);
}
