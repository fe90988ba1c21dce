#include "DeviceManager/Ombrin/device/OmbrinDeviceType.h"
#include "DeviceManager/Ombrin/locator/DaventasDetailedDeviceTemplate.h"
#include "DeviceManager/Ombrin/locator/OmbrinDeviceFinder.h"
#include "DeviceManager/Ombrin/locator/OmbrinDeviceTemplate.h"

#include "Communicator/DeviceException.h"
#include "FakeJsonRpcProjector.h"
#include "LocatorTestSupport.h"
#include "LogCapture.h"
#include "Testing/ScriptedCommunicator.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using OmbrinTest::RecordingObserver;
using PlyraTest::FakeJsonRpcProjector;

namespace {

const std::string NUL(1, '\0');
const std::string kProbe = R"({"id":null, "jsonrpc":"2.0", "method":"system:getFamily"})";

uint32_t networkOrder(const std::string& address) {
    in_addr parsed{};
    EXPECT_EQ(::inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
    return parsed.s_addr;
}

}  // namespace

TEST(FamilyProbe, AsksWithTheRawRequestAndItsZeroAndWaitsTwiceForAnAnswer) {
    ScriptedCommunicator link;
    link.addSilence();
    link.addBytes(R"({"id":null,"jsonrpc":"2.0","result":64})" + NUL);
    const auto found = OmbrinDeviceFinder::validateProjectorTypeInternal(&link);
    ASSERT_EQ(link.writes().size(), 1u);
    EXPECT_EQ(kProbe.size(), 57u);
    EXPECT_EQ(link.writes()[0], kProbe + NUL);
    EXPECT_EQ(link.writes()[0].size(), 58u);
    EXPECT_EQ(link.readTimeouts(), (std::vector<int>{4000, 4000})) << "one silent read is asked again";
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->modelId, 64);

    ScriptedCommunicator silent;
    silent.addSilence(3);
    EXPECT_EQ(OmbrinDeviceFinder::validateProjectorTypeInternal(&silent), nullptr);
    EXPECT_EQ(silent.readTimeouts(), (std::vector<int>{4000, 4000})) << "two silent reads end the probe";
}

TEST(FamilyProbe, TheFamilyIsTheNumberAfterResult) {
    struct Case {
        const char* answer;
        int family;  // -1: no template
        bool daventas;
    };
    const Case cases[] = {
        {R"({"id":null,"jsonrpc":"2.0","result":64})", 64, false},
        {R"({"result":67,"id":null,"jsonrpc":"2.0"})", 67, true},
        {R"({"id":null,"result": 58 })", 58, false},
        {R"({"id":null,"result":+70,"jsonrpc":"2.0"})", 70, false},
        {R"({"id":null,"result":"55"})", -1, false},  // a quoted number has no leading digit
        {R"({"id":null,"result":12})", -1, false},    // not a family of the table
        {R"({"id":null,"result":64)", -1, false},     // no terminator
        {R"({"id":null,"error":{"code":1}})", -1, false},
        {R"("result":)", -1, false},  // 9 characters: the key, but no terminator
        {R"("result")", -1, false},   // 8 characters
        {"{}", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptedCommunicator link;
        link.addBytes(std::string(c.answer) + NUL);
        const auto found = OmbrinDeviceFinder::validateProjectorTypeInternal(&link);
        if (c.family < 0) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->modelId, c.family);
        EXPECT_EQ(dynamic_cast<DaventasDetailedDeviceTemplate*>(found.get()) != nullptr, c.daventas);
        EXPECT_EQ(&found->getType(), c.daventas ? &getDaventasDeviceType() : &getOmbrinDeviceType());
        auto* detailed = dynamic_cast<OmbrinDetailedDeviceTemplate*>(found.get());
        ASSERT_NE(detailed, nullptr);
        EXPECT_TRUE(detailed->isIdentityPending());
        const DeviceTemplateDetails details = found->getDetails(nullptr);
        EXPECT_EQ(details.getId(), L"ID");
        EXPECT_EQ(details.getMac(), L"");
        EXPECT_EQ(details.getModel(), L"");
        EXPECT_EQ(details.getDescription(), L"DESCRIPTION");
        EXPECT_EQ(found->getCommunicatorTemplate().getLocationDes(), L"scripted");
    }
}

TEST(FamilyProbe, AnUnknownFamilyIsRefusedWithAWarningAndAnError) {
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinDeviceFinder");
    ScriptedCommunicator link(L"10.1.2.3:3003");
    link.addBytes(R"({"id":null,"result":12})" + NUL);
    EXPECT_EQ(OmbrinDeviceFinder::validateProjectorTypeInternal(&link), nullptr);
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, "WARN");
    EXPECT_EQ(entries[0].message, "Detected invalid family id '12' for host: 'ID' at address: 10.1.2.3:3003");
    EXPECT_EQ(entries[1].level, "ERROR");
    EXPECT_EQ(entries[1].message, "Failed to create detailed ombrin device template for 10.1.2.3:3003");
}

TEST(FamilyProbe, ALinkFailureIsKeptAsTheLastValidationError) {
    DeviceFramework1Locator::clearPreviousValidationError();
    ScriptedCommunicator link;
    link.addNotConnected(L"Connection closed by peer");
    EXPECT_EQ(OmbrinDeviceFinder::validateProjectorTypeInternal(&link), nullptr);
    const auto error = DeviceFramework1Locator::previousValidationError();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->getMessage(), L"Connection closed by peer");
}

// The address check on real sockets: port 0 means the family's 3003, which this test takes on
// a loopback address of its own.
TEST(FamilyProbe, TheAddressCheckReportsTheProjectorOnTheFamilysPortWhenGivenNone) {
    const std::string address = OmbrinTest::ownLoopbackAddress(1);
    FakeJsonRpcProjector projector(address, FakeJsonRpcProjector::kFamilyPort);
    projector.setResult("system:getFamily", 58);
    RecordingObserver observer;
    EXPECT_TRUE(OmbrinDeviceFinder::getInstance()->validateProjectorType(&observer, networkOrder(address), 0, L""));
    ASSERT_EQ(observer.count(), 1u);
    const auto seen = observer.seen()[0];
    EXPECT_EQ(seen.modelId, 58);
    EXPECT_EQ(seen.type, &getOmbrinDeviceType());
    EXPECT_TRUE(seen.identityPending);
    EXPECT_EQ(seen.location, L"127.0.40.1:3003");
    ASSERT_EQ(projector.requests().size(), 1u);
    EXPECT_EQ(projector.requests()[0].text, kProbe);

    // A port given is used; an unknown family and a closed port report nothing.
    FakeJsonRpcProjector other;
    other.setResult("system:getFamily", 67);
    EXPECT_TRUE(OmbrinDeviceFinder::getInstance()->validateProjectorType(&observer, networkOrder("127.0.0.1"),
                                                                         other.port(), L""));
    ASSERT_EQ(observer.count(), 2u);
    EXPECT_TRUE(observer.seen()[1].daventas);
    other.setResult("system:getFamily", 3);
    EXPECT_FALSE(OmbrinDeviceFinder::getInstance()->validateProjectorType(&observer, networkOrder("127.0.0.1"),
                                                                          other.port(), L""));
    projector.kill();
    EXPECT_FALSE(OmbrinDeviceFinder::getInstance()->validateProjectorType(&observer, networkOrder(address), 0, L""));
    EXPECT_EQ(observer.count(), 2u);
}
