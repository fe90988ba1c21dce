#include "DeviceFixtures.h"

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/device/OmbrinDeviceBuilder.h"
#include "DeviceManager/Ombrin/device/OmbrinDeviceType.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Common/XmlParse.h"
#include "Communicator/EthernetCommunicator.h"
#include "DeviceHub/DeviceTemplate.h"
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

using Halvane::DeviceFramework2::OmbrinDevice;
using namespace OmbrinTest;

namespace {

std::string connectionOf(Host host) {
    return "<connection type=\"ETHERNET\"><address>" + hostAddress(host) + "</address><port>3003</port></connection>";
}

std::unique_ptr<Device> buildFrom(const std::string& xml) {
    Common::Xml::DocumentPtr document = Common::Xml::parseText(xml);
    EXPECT_TRUE(document);
    if (!document)
        return nullptr;
    return std::unique_ptr<Device>(OmbrinDeviceBuilder::getInstance()->build(document->getDocumentElement()));
}

struct RefusedElement {
    const char* name;
    std::string xml;
    const wchar_t* message;
};

TEST(OmbrinDeviceBuilder, RefusesIncompleteSavedElements) {
    // None of them reaches a projector: nothing listens on this host.
    const std::string connection = connectionOf(kBuilderIncomplete);
    const RefusedElement cases[] = {
        {"id without connection", "<device name=\"P\"><id>10.0.0.1</id></device>", L"Device communicator invalid"},
        {"connection without id", "<device name=\"P\">" + connection + "</device>", L"Device id incorrect"},
        {"empty id", "<device><id></id>" + connection + "</device>", L"Device id incorrect"},
        {"closed id", "<device><id/>" + connection + "</device>", L"Device id incorrect"},
        {"closed id, no connection", "<device><id/></device>", L"Device id incorrect"},
        {"unknown connection", "<device><id>x</id><connection type=\"CARRIER-PIGEON\"/></device>",
         L"Device communicator invalid"},
    };
    for (const RefusedElement& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            buildFrom(c.xml);
            ADD_FAILURE() << "a device was built";
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(e.getMessage(), c.message);
            EXPECT_NE(e.getFile().find("OmbrinDeviceBuilder"), std::string::npos) << e.getFile();
            EXPECT_GT(e.getLine(), 0);
        }
    }
}

TEST(OmbrinDeviceBuilder, AnswersNullForANodeThatIsNoElement) {
    Common::Xml::DocumentPtr document = Common::Xml::parseText("<device>just text</device>");
    ASSERT_TRUE(document);
    xercesc::DOMNode* text = document->getDocumentElement()->getFirstChild();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(OmbrinDeviceBuilder::getInstance()->build(text), nullptr);
    EXPECT_EQ(OmbrinDeviceBuilder::getInstance()->build(static_cast<xercesc::DOMNode*>(nullptr)), nullptr);
    EXPECT_EQ(OmbrinDeviceBuilder::getInstance(), OmbrinDeviceBuilder::getInstance());
}

TEST(OmbrinDeviceBuilder, RebuildsASavedDeviceWithoutAskingItsId) {
    TestProjector projector(kBuilderFromElement);
    // A later connection takes the place of an earlier one; other children are ignored.
    const std::string xml = "<device name=\"Left wall\"><note>kept aside</note>" + connectionOf(kBuilderSavedId) +
                            "<id>saved-id</id>" + connectionOf(kBuilderFromElement) + "</device>";
    std::unique_ptr<Device> device = buildFrom(xml);
    ASSERT_NE(device, nullptr);
    EXPECT_NE(dynamic_cast<OmbrinDevice*>(device.get()), nullptr);
    EXPECT_EQ(device->getName(), L"Left wall");
    EXPECT_EQ(device->getId(), L"saved-id");
    EXPECT_EQ(device->getModelId(), 58);
    EXPECT_FALSE(device->isOffline());
    EXPECT_EQ(device->getCommunicator()->getLocationDes(), hostAddressW(kBuilderFromElement) + L":3003");
    EXPECT_EQ(projector->count("get", "NET+HOST"), 0u);
}

TEST(OmbrinDeviceBuilder, NamesADeviceWithoutANameAttributeWithNothing) {
    TestProjector projector(kBuilderWithoutName);
    std::unique_ptr<Device> device = buildFrom("<device><id>7</id>" + connectionOf(kBuilderWithoutName) + "</device>");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getName(), L"");
    EXPECT_EQ(device->getId(), L"7");
}

TEST(OmbrinDeviceBuilder, BuildsFromATemplateOrACommunicatorUnderTheFamilysName) {
    TestProjector projector(kBuilderFromTemplate);
    std::unique_ptr<Communicator> link(projector.communicator());
    const DeviceTemplate found(getOmbrinDeviceType(), link.get());
    std::unique_ptr<Device> fromTemplate(OmbrinDeviceBuilder::getInstance()->build(found));
    ASSERT_NE(fromTemplate, nullptr);
    EXPECT_EQ(fromTemplate->getName(), L"Q6M");
    EXPECT_EQ(projector->count("get", "NET+HOST"), 1u) << "construction reads the id once";
    EXPECT_EQ(fromTemplate->getId(), L"proj-host");
    EXPECT_EQ(projector->count("get", "NET+HOST"), 1u);
    EXPECT_EQ(&fromTemplate->getType(), &getOmbrinDeviceType());
    fromTemplate.reset();

    std::unique_ptr<Device> fromLink(OmbrinDeviceBuilder::getInstance()->build(projector.communicator()));
    ASSERT_NE(fromLink, nullptr);
    EXPECT_EQ(fromLink->getName(), L"Q6M");
    EXPECT_EQ(projector->count("get", "NET+HOST"), 2u);
}

TEST(OmbrinDeviceBuilder, ReadsTheSavedFormBackAsItWasWritten) {
    TestProjector projector(kSavedFormReadBack);
    projector->setResult("get", "NET+HOST", Json::Value("a<b&c \"q\""));
    auto original = makeDevice(projector);
    const std::wstring saved = original->toXml();
    EXPECT_NE(saved.find(L"<id>a&lt;b&amp;c "), std::wstring::npos) << Common::wideToUtf8(saved);
    const std::size_t asked = projector->count("get", "NET+HOST");
    std::unique_ptr<Device> rebuilt = buildFrom(Common::wideToUtf8(saved));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->getId(), L"a<b&c \"q\"");
    EXPECT_EQ(rebuilt->toXml(), saved);
    EXPECT_EQ(projector->count("get", "NET+HOST"), asked);
}

TEST(OmbrinDeviceTypes, AreTheFamilysAndTheVariantsOnes) {
    const DeviceType& family = getOmbrinDeviceType();
    const DeviceType& variant = getDaventasDeviceType();
    EXPECT_EQ(&family, &getOmbrinDeviceType());
    EXPECT_EQ(family.getName(), L"Q6M");
    EXPECT_EQ(family.getVersion(), L"1.0");
    EXPECT_EQ(family.getCategory(), L"Projector");
    EXPECT_EQ(family.getBuilder(), OmbrinDeviceBuilder::getInstance());
    EXPECT_NE(family.getLocator(), nullptr);
    EXPECT_EQ(variant.getName(), L"Velkor");
    EXPECT_EQ(variant.getVersion(), L"1.0");
    EXPECT_EQ(variant.getCategory(), L"Projector");
    EXPECT_NE(variant.getLocator(), nullptr);
    EXPECT_NE(variant.getLocator(), family.getLocator());
    EXPECT_TRUE(family.getKnownModels().empty());
    EXPECT_TRUE(variant.getKnownModels().empty());
    EXPECT_TRUE(family.isSameType(&family));
    EXPECT_FALSE(family.isSameType(&variant));
    EXPECT_TRUE(variant.isSameType(&variant));
    EXPECT_FALSE(variant.isSameType(&family));
    EXPECT_FALSE(family.isSameType(nullptr));
    EXPECT_EQ(disableMemoryLocation(), 0);
}

}  // namespace
