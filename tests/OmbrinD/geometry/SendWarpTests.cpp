/*
 * Checks how OmbrinWarpImpl::sendWarp hands an encoded warp to a projector, played here by a fake
 * on the loopback address. The warp bytes go up over HTTP first and a geometry:showSave request
 * then names that upload, so the tests compare the recorded uploads with the recorded requests.
 * The outcomes differ in kind: true when the projector accepts, false when it answers an error, an
 * exception when it stays silent or the upload fails. The order matters, because a failed upload
 * must leave no request behind.
 */
#include "../features/FeatureTestSupport.h"
#include "../TestSettings.h"

#include "DeviceManager/Ombrin/geometry/OmbrinWarpImpl.h"
#include "Communicator/DeviceException.h"
#include "LogCapture.h"
#include "Communicator/EthernetCommunicator.h"
#include "Common/HalvaneException.h"
#include <mutex>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace OmbrinFeatureTest;

namespace {

std::string httpHostOf(Wire& wire) {
    return "127.0.0.1:" + std::to_string(wire->httpPort());
}

// The index 3 and the name "Left" come back in the expected requests as "idx" and "name". Status 2
// is what the encoders leave after success, so these bytes pass for an encoded warp without
// running one.
OmbrinWarpImpl::WarpParams warpOf(const std::string& bytes) {
    OmbrinWarpImpl::WarpParams params;
    params.data.assign(bytes.begin(), bytes.end());
    params.params.name = "Left";
    params.idx = 3;
    params.status = 2;
    return params;
}

// An interpreter that notes the time-out of each exchange that has one.
class TimeoutRecordingInterpreter : public Jaydev::JsonInterpreter {
public:
    using Jaydev::JsonInterpreter::JsonInterpreter;
    Jaydev::DeviceMessage sendMethodMsgWithTimeout(const std::string& method, const Json::Value& value,
                                                   unsigned timeoutMs) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Noted before the exchange is forwarded, so a call that ends in a time-out exception
            // is still on the list.
            m_timeouts.emplace_back(method, timeoutMs);
        }
        return Jaydev::JsonInterpreter::sendMethodMsgWithTimeout(method, value, timeoutMs);
    }
    std::vector<std::pair<std::string, unsigned>> timeouts() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_timeouts;
    }

private:
    mutable std::mutex m_mutex;  // guards m_timeouts
    std::vector<std::pair<std::string, unsigned>> m_timeouts;
};

}  // namespace

TEST(WarpImplSend, WaitsTheShowSaveTimeOutAndASilentProjectorLetsItThrough) {
    PlyraTest::FakeJsonRpcProjector fake("127.0.0.1", 0);
    EthernetCommunicator communicator(L"127.0.0.1", fake.port(), 2000);
    auto interpreter = std::make_shared<TimeoutRecordingInterpreter>(&communicator);
    OmbrinWarpImpl impl(interpreter);
    const std::string host = "127.0.0.1:" + std::to_string(fake.httpPort());
    fake.setResult("geometry:showSave", Json::Value(true));
    EXPECT_TRUE(impl.sendWarp(warpOf("abc"), host, "warp", std::nullopt));

    // Set only after the first send, so the list shows both values: 60000 without the setting,
    // then 50 with it. The second send therefore reads the setting anew, on the same impl.
    OmbrinTest::TestSettings settings;
    settings.set("ombrinGeometryShowSaveTimeoutInMs", 50);
    fake.setSilent("geometry:showSave");
    EXPECT_THROW(impl.sendWarp(warpOf("abc"), host, "warp", std::nullopt), HalvaneTimedOutException);
    const std::vector<std::pair<std::string, unsigned>> expected{{"geometry:showSave", 60000},
                                                                 {"geometry:showSave", 50}};
    EXPECT_EQ(interpreter->timeouts(), expected);
    // The silence covers the showSave request alone. Both uploads arrived, the second one before
    // its request timed out.
    EXPECT_EQ(fake.uploads().size(), 2u);
    interpreter.reset();  // before its communicator
}

TEST(WarpImplSend, UploadsThenShowsAndStoresTheWarp) {
    Wire wire;
    SkippingClock clock;
    OmbrinWarpImpl impl(wire.interpreter());
    wire->setResult("geometry:showSave", Json::Value(true));
    // The length is given because the bytes hold a NUL: 4 for K7VW, 3 for the control bytes and 5
    // for " warp" make 12. Without it the string would end after K7VW and the binary content would
    // go untested.
    const std::string bytes("K7VW\0\x01\x02 warp", 12);

    EXPECT_TRUE(impl.sendWarp(warpOf(bytes), httpHostOf(wire), "warp", std::nullopt));
    const auto uploads = wire->uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].path, "/cgi-bin/upload");
    ASSERT_FALSE(uploads[0].parts.empty());
    EXPECT_EQ(uploads[0].parts.back().content, bytes);
    EXPECT_EQ(uploads[0].parts.back().fileName, "warp.K7VW");
    std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "geometry:showSave");
    // srcName refers to the upload just made: "1" here, "2" after the second upload below.
    EXPECT_EQ(sent[0].params, json(R"({"idx":3,"name":"Left","srcName":"1","type":"warp"})"));

    // A signature goes along only when one is given.
    wire.mark();
    EXPECT_TRUE(impl.sendWarp(warpOf(bytes), httpHostOf(wire), "warp", std::string("c2ln")));
    sent = wire.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params, json(R"({"idx":3,"name":"Left","signature":"c2ln","srcName":"2","type":"warp"})"));
}

TEST(WarpImplSend, AnErrorReplyIsFalseAndAFailedUploadSendsNothing) {
    Wire wire;
    SkippingClock clock;
    OmbrinWarpImpl impl(wire.interpreter());
    PlyraTest::LogCapture log("DeviceManager.Ombrin.WarpImpl");
    // Info, not the capture's trace: trace would record every upload into the diagnostics folder.
    log4cxx::Logger::getLogger("DeviceManager.Ombrin.WarpImpl")->setLevel(log4cxx::Level::getInfo());
    // An answered error is an ordinary false result, unlike the silence above, which raises.
    wire->setError("geometry:showSave", -1, "full");
    EXPECT_FALSE(impl.sendWarp(warpOf("abc"), httpHostOf(wire), "warp", std::nullopt));
    EXPECT_TRUE(log.contains("geometry:showSave error warp location 3 warpName = 127.0.0.1:"));

    // An upload that cannot be made: its exception passes, no request follows.
    wire.mark();
    EXPECT_THROW(impl.sendWarp(warpOf(""), httpHostOf(wire), "warp", std::nullopt), DeviceException);
    EXPECT_TRUE(wire.sent().empty());
}
