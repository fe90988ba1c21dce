/*
 * Drives an OmbrinDevice against a fake JSON-RPC projector and checks its commands from both ends:
 * the request that goes out, and the result, failure or log line that comes back. A test stores a
 * reply for a method with setResult, runs a command through execInternal, then reads the recorded
 * requests. A stored reply serves every later request of that kind until it is replaced, so the
 * order of statements within a test matters. Recorded requests pile up over a whole test, which is
 * why later checks look at the last entry or compare counts taken before and after.
 */
#include "CommandFixtures.h"
#include "DeviceFixtures.h"

#include "DeviceManager/Ombrin/commands/CommandActions.h"
#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "Common/JsonCompat.h"
#include "Device/Commands/DeviceCommands.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <stdexcept>

using Halvane::DeviceFramework2::OmbrinDevice;
using namespace OmbrinTest;
namespace D2 = Halvane::DeviceFramework2::Device;

namespace {

// The LogCapture blocks below listen under this name, so the expected log lines are found only
// while the device writes them to this logger.
const char* const kDeviceLogger = "DeviceManager.Ombrin.OmbrinDevice";

// Runs the command with a failure callback and answers the failure's text ("" for success).
std::string failureOf(OmbrinDevice& device, std::shared_ptr<D2::Cmd> cmd) {
    // With a failure callback the error arrives as text in the record. With empty callbacks, as in
    // the EXPECT_THROW checks, the same kind of failure leaves execInternal as an exception.
    CallbackRecord record;
    device.execInternal(std::move(cmd), record.callbacks(true));
    return record.failureText;
}

// The requests but the polling thread's heartbeats.
std::size_t commandRequests(TestProjector& projector) {
    // Heartbeats arrive on their own schedule, so a plain request total could change between two
    // readings although no command was sent.
    return projector->requests().size() - projector->count("system:getFamily");
}

bool startsWith(const std::string& text, const std::string& prefix) {
    // Searching backwards from position 0 can match only at the very start, so a text shorter than
    // the prefix gives npos and the answer is false.
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

TEST(OmbrinProjectorCommands, LensFocusIsSetAndReadUnderTheFocusCode) {
    RecordingPatterns patterns;
    TestProjector projector(kCommandLens);
    auto device = makeDevice(projector);
    projector->setResult("control:set", json("{}"));
    device->execInternal(std::make_shared<D2::SetLensFocus>(1200), {});
    // The same value again still sends a second request: the device does not skip a focus it has
    // already set.
    device->execInternal(std::make_shared<D2::SetLensFocus>(1200), {});
    const auto sets = projector.requestsOf("control:set");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(paramsOf(sets[0]), json(R"({"code":"FCS","value":1200})"));

    // A null result counts as a failure for this command, while the empty object above counts as
    // success.
    projector->setResult("control:set", Json::Value());
    EXPECT_TRUE(startsWith(failureOf(*device, std::make_shared<D2::SetLensFocus>(1)),
                           "Could not set Projector focus, reply: {"));

    projector->setResult("control:get", json(R"({"value":1200})"));
    auto get = std::make_shared<D2::GetLensFocus>();
    device->execInternal(get, {});
    EXPECT_EQ(get->getResult(), 1200);
    EXPECT_EQ(paramsOf(projector.requestsOf("control:get").at(0)), json(R"({"code":"FCS"})"));
    // A reply without "value" is a parse error, whereas the null reply below is reported as a
    // failed read with its own text.
    projector->setResult("control:get", json("{}"));
    EXPECT_THROW(device->execInternal(std::make_shared<D2::GetLensFocus>(), {}),
                 D2::Exceptions::CmdResponseParseException);
    projector->setResult("control:get", Json::Value());
    EXPECT_TRUE(
        startsWith(failureOf(*device, std::make_shared<D2::GetLensFocus>()), "Could not get Projector focus, reply: "));

    // "min" is left out here, and one missing field is enough to reject the whole reply. The
    // complete reply below also shows that the number 1 is taken as true for "enabled".
    projector->setResult("control:getProperties", json(R"({"enabled":1,"max":900,"value":5})"));
    EXPECT_THROW(device->execInternal(std::make_shared<D2::GetLensFocusProperties>(), {}),
                 D2::Exceptions::CmdResponseParseException);
    projector->setResult("control:getProperties", json(R"({"enabled":1,"max":900,"min":-3,"value":5})"));
    auto properties = std::make_shared<D2::GetLensFocusProperties>();
    device->execInternal(properties, {});
    EXPECT_TRUE(properties->getResult().enabled);
    EXPECT_EQ(properties->getResult().max, 900);
    EXPECT_EQ(properties->getResult().min, -3);
    EXPECT_EQ(properties->getResult().value, 5);
}

TEST(OmbrinProjectorCommands, TheTimingCollectorHearsOfTheNextTimedCommand) {
    RecordingPatterns patterns;
    TestProjector projector(kCommandCollector);
    projector->setResult("control:set", json("{}"));
    auto device = makeDevice(projector);
    std::vector<std::pair<std::string, std::int64_t>> samples;
    // The lambda keeps a reference to the local samples, so it must not be called once the test
    // body has ended; the collector set without a function further down takes it out of use.
    device->execInternal(std::make_shared<D2::SetTimingProfileCollector>(
                             [&](std::string step, std::int64_t ms) { samples.emplace_back(step, ms); }),
                         {});
    device->execInternal(std::make_shared<D2::SetLensFocus>(3), {});
    // One sample after two commands: installing the collector is not itself reported, only the
    // focus command that follows it.
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].first, "Halvane::DeviceFramework2::Device::SetLensFocus");
    // The time is in whole milliseconds and the fake can answer in less than one, so zero has to
    // be accepted.
    EXPECT_GE(samples[0].second, 0);
    device->execInternal(std::make_shared<D2::SetTimingProfileCollector>(), {});
    // This command still runs, but the count stays at 1 because the collector has been cleared.
    device->execInternal(std::make_shared<D2::SetLensFocus>(4), {});
    EXPECT_EQ(samples.size(), 1u);
}

TEST(OmbrinProjectorCommands, QueuedCommandsTravelAsTheRequestsTheirHandlersWrite) {
    RecordingPatterns patterns;
    TestProjector projector(kCommandSync);
    projector->setResult("control:set", json("{}"));
    projector->setResult("sync:queueRequests", Json::Value());
    auto device = makeDevice(projector);

    D2::SyncQueueRequestsParameters empty;
    try {
        device->execInternal(std::make_shared<D2::RunSyncQueueRequests>(empty), {});
        ADD_FAILURE() << "no failure";
    } catch (const D2::Exceptions::CommandParameterValidationException& e) {
        EXPECT_STREQ(e.what(), "Nothing to queue");
    }

    D2::SyncQueueRequestsParameters unsupported;
    // The good command stands first on purpose: the failure comes from the second entry, and the
    // counts below show that the first was not sent on its own either.
    unsupported.requests = {std::make_shared<D2::SetLensFocus>(1), std::make_shared<D2::SetExternalName>("x")};
    EXPECT_EQ(failureOf(*device, std::make_shared<D2::RunSyncQueueRequests>(unsupported)),
              "Command not supported: Halvane::DeviceFramework2::Device::SetExternalName");
    D2::SyncQueueRequestsParameters withEmpty;
    withEmpty.requests = {std::make_shared<D2::SetLensFocus>(1), nullptr};
    EXPECT_EQ(failureOf(*device, std::make_shared<D2::RunSyncQueueRequests>(withEmpty)), "Empty command in queue");
    EXPECT_EQ(projector->count("sync:queueRequests"), 0u);
    EXPECT_EQ(projector->count("control:set"), 0u);

    // The interpreter's own link is back: a command now reaches the projector.
    device->execInternal(std::make_shared<D2::SetLensFocus>(2), {});
    EXPECT_EQ(projector->count("control:set"), 1u);

    D2::SyncQueueRequestsParameters two;
    two.requests = {std::make_shared<D2::SetLensFocus>(1200), std::make_shared<D2::SetLensFocus>(5)};
    EXPECT_EQ(failureOf(*device, std::make_shared<D2::RunSyncQueueRequests>(two)), "");
    // Still the single request from the direct command above. Queued commands are written into the
    // batch and do not go out as control:set requests themselves.
    EXPECT_EQ(projector->count("control:set"), 1u);
    const auto queued = projector.requestsOf("sync:queueRequests");
    ASSERT_EQ(queued.size(), 1u);
    const Json::Value requests = paramsOf(queued[0])["requests"];
    ASSERT_EQ(requests.size(), 2u);
    const int values[] = {1200, 5};
    for (Json::ArrayIndex i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i]["jsonrpc"], "2.0");
        EXPECT_EQ(requests[i]["method"], "control:set");
        // Just the type is checked, since the id's value is no part of what the queue promises
        // here.
        EXPECT_TRUE(requests[i]["id"].isInt());
        EXPECT_EQ(requests[i]["params"], json(R"({"code":"FCS","value":)" + std::to_string(values[i]) + "}"));
        // Exactly the four members checked above, so an extra field in a queued request would fail
        // the test.
        EXPECT_EQ(requests[i].getMemberNames().size(), 4u);
    }
}

TEST(OmbrinProjectorCommands, PrepareExecuteAndResultTalkTheSyncMethods) {
    RecordingPatterns patterns;
    TestProjector projector(kCommandSyncExecute);
    auto device = makeDevice(projector);
    projector->setResult("sync:prepareToExecute", Json::Value());
    // Of these timeouts -1 alone means "not given" and leaves the field out. Zero and -5 are sent
    // as they are, so a plain check for negative values would break the third case.
    for (int timeout : {-1, 0, -5}) {
        device->execInternal(
            std::make_shared<D2::RunSyncPrepareToExecute>(D2::SyncPrepareToExecuteParameters{"m", timeout}), {});
    }
    const auto prepared = projector.requestsOf("sync:prepareToExecute");
    ASSERT_EQ(prepared.size(), 3u);
    EXPECT_EQ(paramsOf(prepared[0]), json(R"({"master":"m"})"));
    EXPECT_EQ(paramsOf(prepared[1]), json(R"({"master":"m","timeoutInUsec":0})"));
    EXPECT_EQ(paramsOf(prepared[2]), json(R"({"master":"m","timeoutInUsec":-5})"));

    projector->setResult("sync:execute", json("{}"));
    // With no slaves and a timeout of -1 there is nothing to name, and the params turn into the
    // array ["",null] in place of an object.
    device->execInternal(std::make_shared<D2::RunSyncExecute>(D2::SyncExecuteParameters{{}, -1}), {});
    device->execInternal(std::make_shared<D2::RunSyncExecute>(D2::SyncExecuteParameters{{"a", "b"}, 7}), {});
    const auto executed = projector.requestsOf("sync:execute");
    ASSERT_EQ(executed.size(), 2u);
    EXPECT_EQ(paramsOf(executed[0]), json(R"(["",null])"));
    EXPECT_EQ(paramsOf(executed[1]), json(R"({"slaves":["a","b"],"timeoutInUsec":7})"));

    // A projector's failure reply names each failed projector.
    projector->setResponder([](const PlyraTest::FakeJsonRpcProjector::Request& request) -> std::vector<std::string> {
        const Json::Value parsed = json(request.text);
        // The reply has to carry the id of the request it answers, so the id is read from the
        // request and written back as JSON text.
        const std::string id = Common::JsonCompat::write(parsed["id"]);
        if (parsed["method"] == "sync:execute")
            return {R"({"error":{"code":-3,"message":"not all ran"},"failures":[)"
                    R"({"code":4,"executionResultAvailable":true,"message":"late","projector":"p1"},)"
                    R"({"code":5,"message":"gone","projector":"p2"}],"id":)" +
                    id + R"(,"jsonrpc":"2.0"})" + std::string(1, '\0')};
        // Other requests, heartbeats included, still need an answer while the responder is in
        // place. The closing zero byte is added as a one-character string because a "\0" literal
        // would be read as an empty C string and add nothing.
        return {R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":1})" + std::string(1, '\0')};
    });
    try {
        device->execInternal(std::make_shared<D2::RunSyncExecute>(D2::SyncExecuteParameters{{"p1"}, -1}), {});
        ADD_FAILURE() << "no failure";
    } catch (const D2::Exceptions::CmdSyncExecuteException& e) {
        EXPECT_EQ(e.code(), -3);
        EXPECT_STREQ(e.what(), "not all ran");
        ASSERT_EQ(e.failures().size(), 2u);
        EXPECT_EQ(e.failures()[0].code, 4);
        EXPECT_TRUE(e.failures()[0].executionResultAvailable);
        EXPECT_EQ(e.failures()[0].message, "late");
        EXPECT_EQ(e.failures()[0].projector, "p1");
        EXPECT_EQ(e.failures()[1].code, 5);
        // The second failure in the reply has no executionResultAvailable field, and a missing
        // field reads as false.
        EXPECT_FALSE(e.failures()[1].executionResultAvailable);
        EXPECT_EQ(e.failures()[1].projector, "p2");
    }
    // Hands the answers back to the stored results. With the responder still there,
    // sync:getExecutionResult below would be answered with 1.
    projector->setResponder(nullptr);

    projector->setResult("sync:getExecutionResult", json(R"({"a":"x y","b":[1, 2]})"));
    auto result = std::make_shared<D2::GetSyncExecutionResult>();
    device->execInternal(result, {});
    // The result is handed over as compact JSON text. Spaces go from inside string values as well,
    // so "x y" comes back as "xy".
    EXPECT_EQ(result->getResult(), R"({"a":"xy","b":[1,2]})");

    // Null results: prepare and queue succeed, execute and the result fail.
    projector->setResult("control:set", json("{}"));
    projector->setResult("sync:queueRequests", Json::Value());
    projector->setResult("sync:execute", Json::Value());
    projector->setResult("sync:getExecutionResult", Json::Value());
    D2::SyncQueueRequestsParameters one;
    one.requests = {std::make_shared<D2::SetLensFocus>(1)};
    EXPECT_EQ(failureOf(*device, std::make_shared<D2::RunSyncQueueRequests>(one)), "");
    EXPECT_EQ(
        failureOf(*device, std::make_shared<D2::RunSyncPrepareToExecute>(D2::SyncPrepareToExecuteParameters{"m", 1})),
        "");
    EXPECT_EQ(failureOf(*device, std::make_shared<D2::RunSyncExecute>(D2::SyncExecuteParameters{{}, 1})),
              "Error result is null sending json message");
    EXPECT_EQ(failureOf(*device, std::make_shared<D2::GetSyncExecutionResult>()),
              "Error result is null sending json message");
}

TEST(OmbrinProjectorCommands, CameraSynchronisationChecksItsInputsAndSetsTheProjector) {
    RecordingPatterns patterns;
    TestProjector projector(kCommandSsl);
    projector.setModules(moduleTable(4, 1));
    auto device = makeDevice(projector);
    projector->setResult("ssl:set", json("{}"));

    for (int us : {1, 2000})
        EXPECT_EQ(failureOf(*device, std::make_shared<D2::SetSSLAttachedCameraTriggerAdvanceUs>(us)), "");
    // The accepted range is 1 to 2000 with both ends included. The request count below is still 2
    // after these three, so a rejected value sends no ssl:set.
    for (int us : {0, 2001, -5}) {
        EXPECT_EQ(failureOf(*device, std::make_shared<D2::SetSSLAttachedCameraTriggerAdvanceUs>(us)),
                  "Camera trigger advance parameter value is invalid: " + std::to_string(us));
    }
    auto sets = projector.requestsOf("ssl:set");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(paramsOf(sets[0]), json(R"({"trigAdvUs":1})"));
    EXPECT_EQ(paramsOf(sets[1]), json(R"({"trigAdvUs":2000})"));

    // One case: the camera's rate, the output frequency as the projector words it, and the n2i
    // expected in the request.
    struct Rate {
        int camera;
        const char* output;
        int n2i;
    };
    // The rows fit output rate divided by camera rate, held between 2 and 7: 60 / 30 is 2 and goes
    // unchanged, 240 / 30 is 8 and is lowered to 7, and 60 / 1000 is 0.06 and is raised to 2.
    for (const Rate& r : {Rate{30, "60.0Hz", 2}, Rate{30, "240.0Hz", 7}, Rate{1000, "60.0Hz", 2}}) {
        SCOPED_TRACE(r.output);
        projector->setResult("status:getItem", json(std::string(R"([{"value":")") + r.output + R"("}])"));
        EXPECT_EQ(failureOf(*device, std::make_shared<D2::SetSSLCameraFps>(r.camera)), "");
        EXPECT_EQ(paramsOf(projector.requestsOf("ssl:set").back()), json(R"({"n2i":)" + std::to_string(r.n2i) + "}"));
    }
    // All three begin with something that parses as a floating-point number, so a successful parse
    // is not enough: zero, NaN and infinity have to be refused separately.
    for (const char* none : {"0Hz", "nan Hz", "inf Hz"}) {
        SCOPED_TRACE(none);
        projector->setResult("status:getItem", json(std::string(R"([{"value":")") + none + R"("}])"));
        EXPECT_EQ(failureOf(*device, std::make_shared<D2::SetSSLCameraFps>(30)),
                  "Failed to detect output frequency.  Projector may not be showing anything.");
    }
    // The stored frequency is still "inf Hz" here, yet the error is about the camera rate, so that
    // check takes precedence over the output frequency.
    EXPECT_EQ(failureOf(*device, std::make_shared<D2::SetSSLCameraFps>(0)),
              "Camera capture FPS parameter value must be positive");

    // Switching off sends no GPIO request.
    projector->setResult("set", "SSL", json("true"));
    {
        PlyraTest::LogCapture log(kDeviceLogger);
        CallbackRecord record;
        device->execInternal(std::make_shared<D2::SetEnableSSL>(D2::SSLEnableParameters{false, ""}),
                             record.callbacks(true));
        EXPECT_EQ(record.successes + record.failures, 0) << "a success calls no callback";
        EXPECT_TRUE(log.contains("Projector is no longer in subliminal mode"));
    }
    EXPECT_EQ(paramsOf(projector.requestsOf("set").back()), json(R"(["SSL",false])"));
    EXPECT_EQ(paramsOf(projector.requestsOf("ssl:set").back()), json(R"({"enable":false})"));
    EXPECT_EQ(projector->count("get", "GIO+CNFG") + projector->count("get", "GIO+TRIG"), 0u);

    // Bad trigger texts fail before any request.
    const std::size_t before = commandRequests(projector);
    // Each text breaks the format differently: a letter other than T or N, no T at all, six
    // letters, eight letters.
    for (const char* trigger : {"TNNNNNX", "NNNNNNN", "TNNNNN", "TNNNNNNN"}) {
        SCOPED_TRACE(trigger);
        const std::string text =
            failureOf(*device, std::make_shared<D2::SetEnableSSL>(D2::SSLEnableParameters{true, trigger}));
        EXPECT_TRUE(startsWith(text,
                               "Could not set GPIO I/O Configuration (GIO+CNFG), the GPIO trigger string is "
                               "incorrect: \" " +
                                   std::string(trigger) + " \""))
            << text;
    }
    EXPECT_EQ(commandRequests(projector), before);

    // The trigger's pins become outputs; a configuration that has them is left alone.
    projector->setResult("set", "GIO+CNFG", json("true"));
    projector->setResult("set", "GIO+TRIG", json("true"));
    projector->setResult("get", "GIO+TRIG", json(R"("NTNNNNN")"));
    projector->setResult("get", "GIO+CNFG", json(R"("IIIIIII")"));
    EXPECT_EQ(failureOf(*device, std::make_shared<D2::SetEnableSSL>(D2::SSLEnableParameters{true, "NTNNNNN"})), "");
    EXPECT_EQ(paramsOf(projector.requestsOf("set").back()), json(R"(["GIO+CNFG","IOIIIII"])"));
    projector->setResult("get", "GIO+CNFG", json(R"("IOIIIII")"));
    {
        PlyraTest::LogCapture log(kDeviceLogger);
        const std::size_t setsBefore = projector->count("set", "GIO+CNFG");
        EXPECT_EQ(failureOf(*device, std::make_shared<D2::SetEnableSSL>(D2::SSLEnableParameters{true, "NTNNNNN"})), "");
        EXPECT_TRUE(log.contains("Projector GPIO I/O Configuration (GIO+CNFG) already set to: IOIIIII skipping"));
        EXPECT_EQ(projector->count("set", "GIO+CNFG"), setsBefore);
        EXPECT_TRUE(log.contains("Projector is now in subliminal mode"));
    }

    // A command of another class comes back as it went in, with nothing sent or reported.
    const std::size_t sent = commandRequests(projector);
    CallbackRecord record;
    auto other = std::make_shared<D2::SetSSLCameraFps>(30);
    // Called directly, because through execInternal this command would run and send its own
    // requests.
    EXPECT_EQ(Ombrin::Commands::runEnableSsl(*device, other, record.callbacks(true)), other);
    EXPECT_EQ(record.successes + record.failures, 0);
    EXPECT_EQ(commandRequests(projector), sent);
}

TEST(OmbrinProjectorCommands, FrameRatesAreReadAndSet) {
    RecordingPatterns patterns;
    TestProjector projector(kCommandRates);
    auto device = makeDevice(projector);
    const auto outputFps = [&](const std::string& value) {
        projector->setResult("status:getItem", json(R"([{"value":")" + value + R"("}])"));
        auto cmd = std::make_shared<D2::GetOutputFps>();
        device->execInternal(cmd, {});
        return cmd->getResult();
    };
    // The text is parsed as a float and then widened, giving about 59.9399986. Comparing with the
    // double 59.94 would fail.
    EXPECT_EQ(outputFps("59.94Hz"), static_cast<double>(59.94f));
    EXPECT_EQ(paramsOf(projector.requestsOf("status:getItem").back()), json(R"({"group":"SIGN","idx":50})"));
    EXPECT_EQ(outputFps("59.94 Hz"), static_cast<double>(59.94f));
    {
        PlyraTest::LogCapture log(kDeviceLogger);
        // A missing "Hz" is not an error: the number is still returned, and just a log line tells
        // of it. Text with no number, as in "abc" below, does fail.
        EXPECT_EQ(outputFps("59.94"), static_cast<double>(59.94f));
        EXPECT_TRUE(
            log.contains("Could not parse Projector output frequency to float: \"59.94\", is there an input signal?"));
    }
    projector->setResult("status:getItem", json(R"([{"value":"abc"}])"));
    EXPECT_EQ(failureOf(*device, std::make_shared<D2::GetOutputFps>()),
              "Failed to parse projector output frequency to a float: \"abc\"");
    projector->setResult("status:getItem", json("[]"));
    EXPECT_TRUE(startsWith(failureOf(*device, std::make_shared<D2::GetOutputFps>()),
                           "Could not retrieve Projector output frequency, no params in status item reply: "));

    projector->setResult("get", "ITP+FREQ", json("60.7"));
    auto itp = std::make_shared<D2::GetITPFps>();
    device->execInternal(itp, {});
    // The fraction is cut off, not rounded: 60.7 gives 60, not 61.
    EXPECT_EQ(itp->getResult(), 60);
    projector->setResult("get", "ITP+FREQ", json(R"("sixty")"));
    try {
        device->execInternal(std::make_shared<D2::GetITPFps>(), {});
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Type is not convertible to int");
    }
    // Null is a success for this setter, unlike for SetLensFocus, while the null reply to
    // GetFrameDelay below is a failure.
    projector->setResult("set", "ITP+FREQ", Json::Value());
    EXPECT_EQ(failureOf(*device, std::make_shared<D2::SetITPFps>(30)), "");
    EXPECT_EQ(paramsOf(projector.requestsOf("set").back()), json(R"(["ITP+FREQ",30])"));

    projector->setResult("get", "FRD+STAT", Json::Value());
    EXPECT_EQ(failureOf(*device, std::make_shared<D2::GetFrameDelay>()), "Error result is null sending json message");
    projector->setResult("get", "FRD+STAT", json("3"));
    auto delay = std::make_shared<D2::GetFrameDelay>();
    device->execInternal(delay, {});
    EXPECT_EQ(delay->getResult(), 3);
}
