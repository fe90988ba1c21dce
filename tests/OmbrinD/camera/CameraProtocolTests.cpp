/*
 * Checks the camera protocol functions against scripted replies, from the JSON request they build
 * to the value or exception they give back. The request and reply tests pass in a RecordingCall's
 * function, then compare the noted method, params and time-out, while failureOf turns an exception
 * into text that a table can hold. The last test talks through a ScriptedCommunicator instead,
 * with the process clock tied to that link, so waits are measured in simulated milliseconds.
 */
#include "../DeviceFixtures.h"

#include "DeviceManager/Ombrin/camera/DaventaCameraProtocol.h"
#include "DeviceManager/Jaydev/ProcessClock.h"
#include "Common/Base64.h"
#include "Testing/ScriptedCommunicator.h"
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace DaventaCamera;
using OmbrinTest::json;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

// A call function that notes each call and answers from a list (the last answer repeats).
class RecordingCall {
public:
    struct Call {
        std::string method;
        std::string params;  // compact
        milliseconds timeout;
    };
    // The default reply is a plain success whose answer is 0, enough where the test does not look
    // at the answer. The list must hold at least one reply, since the lookup takes the last index
    // as size() - 1.
    explicit RecordingCall(std::vector<std::string> replies = {R"({"result":{"Status":"Success","result":0}})"})
        : m_replies(std::move(replies)) {}
    Protocol::CallFunction function() {
        // The returned function keeps a pointer to this object, so the RecordingCall must outlive
        // it and stay where it is.
        return [this](const std::string& method, const Json::Value& params, milliseconds timeout) {
            calls.push_back({method, Protocol::toString(params), timeout});
            // The call is noted first, so its index is calls.size() - 1. With two replies, four
            // calls take the indexes 0, 1, 1, 1.
            const std::size_t i = std::min(calls.size() - 1, m_replies.size() - 1);
            return Protocol::toJson(m_replies[i]);
        };
    }
    std::vector<Call> calls;

private:
    std::vector<std::string> m_replies;
};

// What `call` raises, as "<kind>: <text>" (kind "logic", "invalid", "runtime"), or "" when nothing.
std::string failureOf(const std::function<void()>& call) {
    // std::invalid_argument derives from std::logic_error, so its handler has to come first or
    // such failures would be reported as "logic". Exceptions outside these families, such as
    // std::bad_function_call, pass through to the test framework.
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return std::string("invalid: ") + e.what();
    } catch (const std::logic_error& e) {
        return std::string("logic: ") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("runtime: ") + e.what();
    }
    return std::string();
}

constexpr milliseconds kTimeout(1234);

// A shutter time goes out as the index of the nearest supported time: 93 us lies 31 from 62 and 32
// from 125, so index 1 is sent. On a tie the longer wins: 375 us is 125 from both 250 and 500 and
// gives index 4. A time outside 31 to 200000 us, or a gain outside 0 to 150, raises before the
// call function is used.
TEST(CameraProtocol, SettersSendTheCameraItemsAndRefuseValuesOutOfRangeUnsent) {
    struct Case {
        const char* name;
        std::function<void(const Protocol::CallFunction&)> send;
        const char* params;  // "" : nothing sent
        const char* failure;
    };
    using Protocol::setGain;
    using Protocol::setShutterSpeed;
    const auto shutter = [](long us) {
        return [us](const Protocol::CallFunction& f) { setShutterSpeed(microseconds(us), f, kTimeout); };
    };
    const auto gain = [](int value) {
        return [value](const Protocol::CallFunction& f) { setGain(value, f, kTimeout); };
    };
    const Case cases[] = {
        {"shutter 93 us: 31 from 62, 32 from 125", shutter(93), R"({"Cmd":"ShutterTime","Value":1})", ""},
        {"shutter 31 us", shutter(31), R"({"Cmd":"ShutterTime","Value":0})", ""},
        {"shutter 4777 us: 777 from 4000, 778 from 5555", shutter(4777), R"({"Cmd":"ShutterTime","Value":7})", ""},
        {"shutter 200000 us", shutter(200000), R"({"Cmd":"ShutterTime","Value":15})", ""},
        {"shutter 375 us, between 250 and 500: the longer", shutter(375), R"({"Cmd":"ShutterTime","Value":4})", ""},
        {"shutter 1500 us, between 1000 and 2000: the longer", shutter(1500), R"({"Cmd":"ShutterTime","Value":6})", ""},
        {"shutter 30 us", shutter(30), "", "runtime: requesting an unsupported shutter speed: 30"},
        {"shutter 200001 us", shutter(200001), "", "runtime: requesting an unsupported shutter speed: 200001"},
        {"gain 150", gain(150), R"({"Cmd":"GainValue","Value":150})", ""},
        {"gain 0", gain(0), R"({"Cmd":"GainValue","Value":0})", ""},
        {"gain 151", gain(151), "", "runtime: requesting an unsupported gain value: 151"},
        {"gain -1", gain(-1), "", "runtime: requesting an unsupported gain value: -1"},
        {"lock 3A", [](const Protocol::CallFunction& f) { Protocol::enableLock3A(f, kTimeout); },
         R"({"Cmd":"Lock3A","Value":""})", ""},
        {"lens 2", [](const Protocol::CallFunction& f) { Protocol::setLens(Protocol::Lens(2), f, kTimeout); },
         R"({"Cmd":"LensSelect","Value":2})", ""},
        {"resolution 1280 x 720",
         [](const Protocol::CallFunction& f) {
             Protocol::setResolution({1280, 720}, f, kTimeout);
         },
         R"({"Cmd":"Resolution","Value":"1280x720"})", ""},
        {"resolution 1920 x 1200",
         [](const Protocol::CallFunction& f) {
             Protocol::setResolution({1920, 1200}, f, kTimeout);
         },
         "", "runtime: requesting an unsupported resolution: 1920x1200"},
        {"any set", [](const Protocol::CallFunction& f) { Protocol::cameraSet("Frame", f, kTimeout); },
         R"({"Cmd":"Frame","Value":""})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingCall call;
        EXPECT_EQ(failureOf([&] { c.send(call.function()); }), c.failure);
        if (*c.params) {
            ASSERT_EQ(call.calls.size(), 1u);
            EXPECT_EQ(call.calls[0].method, "Camera:set");
            EXPECT_EQ(call.calls[0].params, c.params);
            EXPECT_EQ(call.calls[0].timeout, kTimeout);
        } else {
            EXPECT_TRUE(call.calls.empty());
        }
    }
    // Calling an empty std::function would itself raise std::bad_function_call, which failureOf
    // lets through, so this text shows that the protocol checks the function before using it.
    EXPECT_EQ(failureOf([] { Protocol::enableLock3A(Protocol::CallFunction(), kTimeout); }),
              "logic: call device function is nullptr!");
    EXPECT_EQ(failureOf([] { Protocol::getGain(Protocol::CallFunction(), kTimeout); }),
              "logic: call device function is nullptr!");
}

// The reply has two levels named "result": the outer object carries Status, the inner value is the
// answer. Readers unwrap both and then convert, so shutter index 8 becomes 5555 us and "3840x2160"
// becomes a width and a height. The status reader takes its two flags from beside Status instead.
TEST(CameraProtocol, ReadersTakeTheAnswerOfTheReplysResultObject) {
    RecordingCall shutter({R"({"result":{"Status":"Success","result":8}})"});
    EXPECT_EQ(Protocol::getShutterSpeed(shutter.function(), kTimeout), microseconds(5555));
    ASSERT_EQ(shutter.calls.size(), 1u);
    EXPECT_EQ(shutter.calls[0].method, "Camera:get");
    EXPECT_EQ(shutter.calls[0].params, R"({"Cmd":"ShutterTime"})");
    RecordingCall text({R"({"result":{"Status":"Success","result":"SN-7"}})"});
    EXPECT_EQ(Protocol::getSerialNumber(text.function(), kTimeout), "SN-7");
    EXPECT_EQ(text.calls[0].params, R"({"Cmd":"CameraSN"})");
    RecordingCall resolution({R"({"result":{"Status":"Success","result":"3840x2160"}})"});
    const Resolution r = Protocol::getResolution(resolution.function(), kTimeout);
    EXPECT_EQ(r.width, 3840);
    EXPECT_EQ(r.height, 2160);
    RecordingCall lock({R"({"result":{"Status":"Success","result":1}})"});
    EXPECT_TRUE(Protocol::isLock3AEnabled(lock.function(), kTimeout));
    RecordingCall status({R"({"result":{"Status":"Success","CameraModuleIsExist":true,"CameraModuleIsIDLE":false}})"});
    const Protocol::StatusInfo info = Protocol::getStatusInfo(status.function(), kTimeout);
    EXPECT_TRUE(info.exists);
    EXPECT_FALSE(info.idle);
    // A frame is base64; the decoding stops at the first character that is not.
    RecordingCall frame({R"({"result":{"Status":"Success","result":"/9j/4A==*QUJD"}})"});
    // The characters before "*" give these four bytes. What follows it is valid base64 too, so a
    // decoder that skipped the bad character would return more bytes and fail here.
    EXPECT_EQ(Protocol::getJpegFrame(frame.function(), kTimeout), (std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE0}));
}

// The checks run in order: the outer result must exist and be an object, then Status must exist
// and report success, and after that the answer is looked up and converted. The message for a
// missing key quotes the object that was searched, which tells the two levels apart.
TEST(CameraProtocol, RepliesThatAreNoSuccessFailWithTheirReason) {
    struct Case {
        const char* reply;
        std::function<void(const Protocol::CallFunction&)> read;
        const char* failure;
    };
    const auto gain = [](const Protocol::CallFunction& f) { Protocol::getGain(f, kTimeout); };
    const auto shutter = [](const Protocol::CallFunction& f) { Protocol::getShutterSpeed(f, kTimeout); };
    const auto setGain = [](const Protocol::CallFunction& f) { Protocol::setGain(3, f, kTimeout); };
    const auto status = [](const Protocol::CallFunction& f) { Protocol::getStatusInfo(f, kTimeout); };
    const Case cases[] = {
        {R"({"result":{"Status":"Busy","message":"m"}})", gain, "runtime: Camera Command GainValue Failed: m"},
        {R"({"result":{"Status":"Busy"}})", setGain, "runtime: Camera Command GainValue Failed: "},
        {R"({"id":3,"jsonrpc":"2.0"})", gain,
         R"(runtime: key 'result' not found in object: [{"id":3,"jsonrpc":"2.0"}])"},
        {R"({"result":"Success"})", gain, "runtime: result is not an object"},
        {R"({"result":{"result":1}})", gain, R"(runtime: key 'Status' not found in object: [{"result":1}])"},
        {R"({"result":{"Status":"Success"}})", gain,
         R"(runtime: key 'result' not found in object: [{"Status":"Success"}])"},
        {R"({"result":{"Status":"Success","result":16}})", shutter, "runtime: shutter speed is unexpected: 16"},
        {R"({"result":{"Status":"Success","result":"many"}})", gain, "runtime: Type is not convertible to int"},
        {R"({"result":{"Status":"Success","CameraModuleIsExist":true}})", status,
         R"(runtime: key 'CameraModuleIsIDLE' not found in object: [{"CameraModuleIsExist":true,"Status":"Success"}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        RecordingCall call({c.reply});
        EXPECT_EQ(failureOf([&] { c.read(call.function()); }), c.failure);
    }
    EXPECT_EQ(failureOf([] { Protocol::toPoint2IResolutionOrThrow("1920x1200"); }),
              "logic: resolution is unsupported: 1920x1200");
    EXPECT_EQ(failureOf([] { Protocol::toJson("{"); }), "runtime: unable to parse: {");
}

// The aspect ratio must match exactly before nearness counts: 1700 x 956 is refused because 1700 *
// 9 = 15300 while 956 * 16 = 15296. The width 1600 is 320 from both 1280 and 1920, and the smaller
// size is expected. 7680 x 4320 lies above the largest size and comes down to 3840 x 2160.
TEST(CameraProtocol, RequestedResolutionsMapToTheNearestOfTheirAspectRatio) {
    struct Case {
        Resolution requested;
        Resolution mapped;  // 0 x 0: refused
    };
    const Case cases[] = {
        {{1920, 1080}, {1920, 1080}}, {{2560, 1440}, {1920, 1080}}, {{1600, 900}, {1280, 720}},
        {{960, 720}, {640, 480}},     {{640, 480}, {640, 480}},     {{7680, 4320}, {3840, 2160}},
        {{1280, 1024}, {0, 0}},       {{1700, 956}, {0, 0}},
    };
    for (const Case& c : cases) {
        const std::string text = std::to_string(c.requested.width) + "x" + std::to_string(c.requested.height);
        SCOPED_TRACE(text);
        if (c.mapped.width == 0) {
            EXPECT_EQ(failureOf([&] { Protocol::findNearestSupportedResolutionWithSameAR(c.requested); }),
                      "runtime: unsupported aspect ratio for resolution " + text);
            continue;
        }
        const Resolution mapped = Protocol::findNearestSupportedResolutionWithSameAR(c.requested);
        EXPECT_EQ(mapped.width, c.mapped.width);
        EXPECT_EQ(mapped.height, c.mapped.height);
    }
    EXPECT_EQ(Protocol::getMinShutterSpeed(), microseconds(31));
    EXPECT_EQ(Protocol::getMaxShutterSpeed(), microseconds(200000));
}

// The time-out given is per projector and is multiplied by their number: 3 addresses at 60000 ms
// wait 180000 ms, and 2 at 30000 ms wait 60000 ms. An empty result object is no failure here:
// clientResult falls back to 2 and resultCode to 0.
TEST(CameraProtocol, ColourMatchingRequestsCoverTheirProjectorsAndReadWhatTheReplySays) {
    RecordingCall call({R"({"result":{}})"});
    const AutoColorMatching::Result empty =
        Protocol::runAutoColorMatching({"a", "b", "c"}, call.function(), milliseconds(60000));
    ASSERT_EQ(call.calls.size(), 1u);
    EXPECT_EQ(call.calls[0].method, "Camera:AutoColorMatching");
    EXPECT_EQ(call.calls[0].params,
              R"({"action":"run","projectors":[{"address":"a"},{"address":"b"},{"address":"c"}]})");
    EXPECT_EQ(call.calls[0].timeout, milliseconds(180000));
    EXPECT_EQ(empty.clientResult, 2);
    EXPECT_EQ(empty.resultCode, 0);
    EXPECT_EQ(empty.projector, "");
    EXPECT_EQ(empty.errorMessage, "");

    struct Case {
        const char* reply;
        std::int32_t clientResult, resultCode;
        const char* projector;
        const char* error;
    };
    // ErrorMsg wins over message, which is the fallback when ErrorMsg is missing. Unlike in the
    // camera readers, a Status of "Failed" raises nothing; clientResult is 2 there because the
    // reply has no ClientResult. A negative ClientResult comes through unchanged.
    const Case cases[] = {
        {R"({"result":{"ClientResult":0,"result":5,"Projector":"b","ErrorMsg":"e","message":"m"}})", 0, 5, "b", "e"},
        {R"({"result":{"Status":"Failed","message":"m"}})", 2, 0, "", "m"},
        {R"({"result":{"ClientResult":-7}})", -7, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        RecordingCall one({c.reply});
        const AutoColorMatching::Result result =
            Protocol::cancelAutoColorMatching({"a"}, one.function(), milliseconds(10));
        EXPECT_EQ(one.calls[0].params, R"({"action":"cancel","projectors":[{"address":"a"}]})");
        EXPECT_EQ(result.clientResult, c.clientResult);
        EXPECT_EQ(result.resultCode, c.resultCode);
        EXPECT_EQ(result.projector, c.projector);
        EXPECT_EQ(result.errorMessage, c.error);
    }

    RecordingCall select;
    Protocol::selectAutoColorMatching(AutoColorMatching::Slot::Previous, {"a", "b"}, select.function(),
                                      milliseconds(30000));
    EXPECT_EQ(select.calls[0].params,
              R"({"action":"select","projectors":[{"address":"a"},{"address":"b"}],"slot":"previous"})");
    EXPECT_EQ(select.calls[0].timeout, milliseconds(60000));

    RecordingCall refused;
    EXPECT_EQ(failureOf([&] { Protocol::runAutoColorMatching({}, refused.function(), milliseconds(1)); }),
              "runtime: requires at least 1 device");
    EXPECT_EQ(failureOf([&] {
                  Protocol::selectAutoColorMatching(AutoColorMatching::Slot(3), {"a"}, refused.function(),
                                                    milliseconds(1));
              }),
              "invalid: unenumerated slot index requested");
    EXPECT_EQ(failureOf([&] { Protocol::runAutoColorMatching({"a"}, Protocol::CallFunction(), milliseconds(1)); }),
              "logic: call device function is nullptr!");
    EXPECT_TRUE(refused.calls.empty());
    RecordingCall noResult({R"({"id":1})"});
    EXPECT_EQ(failureOf([&] { Protocol::runAutoColorMatching({"a"}, noResult.function(), milliseconds(1)); }),
              R"(runtime: key 'result' not found in object: [{"id":1}])");
}

// The functions that open a connection of their own wait the camera's time-outs on the JSON
// library's clock, which here is the scripted link's: a silent camera costs no real time.
TEST(CameraProtocol, OwnConnectionsWaitTheirTimeOutsAndAnswerNothingOnFailure) {
    // The default is process-wide and a device's camera set-up changes it, so a test run earlier
    // in this process could break the 10000 ms expected below. This assertion shows that cause at
    // once.
    ASSERT_EQ(Protocol::defaultTimeout(), milliseconds(10000)) << "before any camera's set-up";
    {
        // No responder is set, so the link stays silent. It is declared before the clock scope
        // because the scope's function reads it by reference and must be gone first.
        ScriptedCommunicator link(L"camera:1");
        Jaydev::ProcessClock::Scope clock([&link] { return link.nowMs(); });
        EXPECT_EQ(getSerialNumber(&link), "");
        EXPECT_EQ(link.nowMs(), 10000) << "the default time-out";
    }
    {
        ScriptedCommunicator link(L"camera:1");
        Jaydev::ProcessClock::Scope clock([&link] { return link.nowMs(); });
        // The state checks wait 2000 ms, not the default 10000. Both run on one link, so its clock
        // adds up: 2000 after the first, 4000 after the second. A silent camera counts as false,
        // with no exception.
        EXPECT_FALSE(isUsable(&link));
        EXPECT_EQ(link.nowMs(), 2000);
        EXPECT_FALSE(isConnected(&link));
        EXPECT_EQ(link.nowMs(), 4000);
    }
    struct Case {
        const char* result;
        bool connected, usable;
    };
    // Connected needs a success with the module present; usable needs it idle as well. An absent
    // module is neither, even when its idle flag is true, and a reply that is no success gives
    // false for both without raising.
    const Case cases[] = {
        {R"({"Status":"Success","CameraModuleIsExist":true,"CameraModuleIsIDLE":true})", true, true},
        {R"({"Status":"Success","CameraModuleIsExist":true,"CameraModuleIsIDLE":false})", true, false},
        {R"({"Status":"Success","CameraModuleIsExist":false,"CameraModuleIsIDLE":true})", false, false},
        {R"({"Status":"Busy"})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        ScriptedCommunicator link(L"camera:1");
        link.setResponder([&c](const std::string& request) {
            // The request ends at the newline; with none, find gives npos and substr takes the
            // whole text. The id is copied into the reply because JSON-RPC pairs a reply with its
            // request by id.
            const Json::Value sent = json(request.substr(0, request.find('\n')));
            // The closing NUL is added as std::string(1, '\0') because a "\0" literal would be
            // read as an empty C string and add nothing.
            return std::string(R"({"id":)") + std::to_string(sent["id"].asInt()) + R"(,"jsonrpc":"2.0","result":)" +
                   c.result + "}" + std::string(1, '\0');
        });
        EXPECT_EQ(isConnected(&link), c.connected);
        EXPECT_EQ(isUsable(&link), c.usable);
    }
    // With a camera that answers, the function that takes a link unwraps the inner result just as
    // the reader with a call function does.
    ScriptedCommunicator named(L"camera:1");
    named.setResponder([](const std::string& request) {
        const Json::Value sent = json(request.substr(0, request.find('\n')));
        return std::string(R"({"id":)") + std::to_string(sent["id"].asInt()) +
               R"(,"jsonrpc":"2.0","result":{"Status":"Success","result":"SN-9"}})" + std::string(1, '\0');
    });
    EXPECT_EQ(getSerialNumber(&named), "SN-9");
}

}  // namespace
