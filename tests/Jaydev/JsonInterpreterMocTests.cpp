/*
 * Drives a JsonInterpreterMoc through ordinary send calls and compares its replies, counters and
 * received messages with the entries queued by addSequence. In the default, ordered mode only the
 * front entry can answer, and answering removes it. Constructed with false, the mock searches its
 * entries for a match, keeps the one that answered and records the parameters it was sent. Methods
 * named by addBypassMethod skip the entries and go to a communicator, here a ScriptedLink. A
 * refusal comes back as an error reply from the plain sends but as a DeviceException from the
 * direct lookup.
 */
#include "DeviceManager/Jaydev/JsonInterpreterMoc.h"

#include "ScriptedLink.h"
#include "TestJson.h"

#include "Communicator/DeviceException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Jaydev::DeviceMessage;
using JaydevTest::json;
using JaydevTest::messageOf;
using UnitTestJaydev::JsonInterpreterMoc;

namespace {

// Serves both for script entries and for messages to look up. The parameters are not derived from
// the code here, so an entry meant for getValue("a") names "a" twice: as the code and in ["a"].
DeviceMessage request(const std::string& method, const std::string& code, const Json::Value& params) {
    DeviceMessage message(code);
    message.setMethod(method);
    message.setParams(params);
    return message;
}

// Returns the text of the DeviceException the call throws. Without one it records a non-fatal
// failure and returns an empty string; an exception of another type passes through to the test
// framework.
std::string deviceFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const DeviceException& e) {
        return messageOf(e);
    }
    ADD_FAILURE() << "no DeviceException";
    return std::string();
}

TEST(JsonInterpreterMoc, OrderedScriptsAnswerFrontToBack) {
    JsonInterpreterMoc moc;
    moc.addSequence(request("get", "a", json(R"(["a"])")), JsonInterpreterMoc::createValueResponse(1), false);
    moc.addSequence(request("get", "b", json(R"(["b"])")), JsonInterpreterMoc::createValueResponse(2), true);

    // The entry for b exists but stands behind a, so it may not answer yet. The refusal uses up no
    // entry and is not recorded as received.
    const DeviceMessage refused = moc.sendMsg("get", "b");
    EXPECT_TRUE(refused.isResultError());
    EXPECT_EQ(refused.getErrorString(), "") << "the scripted refusal is no kind the sends name";
    EXPECT_EQ(moc.expectedSize(), 2);
    EXPECT_EQ(moc.receivedSize(), 0);
    // The same mismatch, asked of the lookup itself, throws.
    EXPECT_EQ(deviceFailure([&] { moc.getResponseToMsg(request("get", "b", Json::Value())); }),
              "Unexpected command in JsonCommunicatorMoc");

    EXPECT_EQ(JaydevTest::text(moc.getValue("a")), R"({"value":1})");
    EXPECT_EQ(JaydevTest::text(moc.getValue("b")), R"({"value":2})");
    EXPECT_EQ(moc.expectedSize(), 0);
    EXPECT_EQ(moc.receivedSize(), 2);
    EXPECT_EQ(moc.getRequestMethod(), Json::Value("get"));
    EXPECT_EQ(JaydevTest::text(moc.getRequestParams()), R"(["b"])");
    // Received messages are held in the order they came: the first pop takes the older one, a, and
    // leaves b for the second.
    EXPECT_EQ(moc.popNextReceivedMsg().getCode(), "a");
    EXPECT_EQ(moc.popLastReceivedMsg().getCode(), "b");

    EXPECT_EQ(JaydevTest::text(moc.getValue("c")), R"({"error":true})") << "an empty script refuses";
    // The variant with a time-out lets the exception out where getValue returned the parameters of
    // an error reply.
    EXPECT_EQ(deviceFailure([&] { moc.sendMethodMsgWithTimeout("m", Json::Value(), 10); }),
              "send(cmd) but no more commands expected");
}

TEST(JsonInterpreterMoc, UnorderedEntriesAnswerAgainAndKeepTheirHistory) {
    JsonInterpreterMoc moc(false);
    const DeviceMessage first = request("set", "gain", json(R"({"gain":1})"));
    const DeviceMessage second = request("set", "mode", json(R"({"mode":1})"));
    moc.addSequence(first, JsonInterpreterMoc::createResponse(json("10")), false);
    moc.addSequence(second, JsonInterpreterMoc::createResponse(json("20")), false);
    // A lookup alone does not count as an answer; only a send sets the flag.
    EXPECT_FALSE(moc.getResponseToMsg(second).answered);

    // The extra member x is not in the script, yet the entry matches on mode. The second send gets
    // the same answer because the entry stays.
    EXPECT_EQ(moc.setValue("mode", json(R"({"mode":1,"x":2})")), json("20"));
    EXPECT_EQ(moc.setValue("mode", json(R"({"mode":1,"x":3})")), json("20"));
    EXPECT_EQ(moc.expectedSize(), 2);
    // The history runs from oldest to newest, so its front holds x 2 while lastParams holds x 3.
    const JsonInterpreterMoc::ResponseStruct state = moc.getResponseToMsg(second);
    EXPECT_TRUE(state.answered);
    EXPECT_EQ(JaydevTest::text(state.lastParams), R"({"mode":1,"x":3})");
    ASSERT_EQ(state.paramsHistory.size(), 2u);
    EXPECT_EQ(JaydevTest::text(state.paramsHistory.front()), R"({"mode":1,"x":2})");
    EXPECT_FALSE(moc.getResponseToMsg(first).answered);
}

TEST(JsonInterpreterMoc, ParametersMatchByTheirRule) {
    struct Case {
        const char* expected;
        const char* given;
        bool matches;
    };
    // Null on either side matches. Between objects, a differing b (2 against 3) is accepted while
    // a agrees, but a missing or different a is refused, and an empty expected object accepts
    // {"b":1}. An expected array accepts an object, while plain values must be equal.
    const Case cases[] = {
        {"null", R"({"anything":1})", true},
        {R"({"a":1})", "null", true},
        {"[1]", R"({"a":2})", true},
        {R"({"a":1,"b":2})", R"({"a":1,"b":3})", true},
        {R"({"a":1,"b":2})", R"({"a":2})", false},
        {R"({"a":1})", R"({"b":1})", false},
        {"{}", R"({"b":1})", true},
        {"5", "5", true},
        {"5", "6", false},
        {R"("x")", R"({"x":1})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expected) + " / " + c.given);
        JsonInterpreterMoc moc(false);
        moc.addSequence(request("m", "", json(c.expected)), JsonInterpreterMoc::createResponse(json("1")), false);
        const DeviceMessage given = request("m", "", json(c.given));
        if (c.matches) {
            EXPECT_FALSE(moc.getResponseToMsg(given).answered);
        } else {
            EXPECT_THROW(moc.getResponseToMsg(given), DeviceException);
        }
        // Other values would be wrapped on the way, 5 becoming ["",5], so they are compared
        // through the lookup only.
        if (json(c.given).isObject()) {  // a send carries objects as they are
            EXPECT_EQ(moc.sendMethodMsg("m", json(c.given)).isResultError(), !c.matches);
        }
    }
}

TEST(JsonInterpreterMoc, BypassMethodsGoToTheRealLink) {
    JsonInterpreterMoc moc;
    moc.addBypassMethod("live");
    moc.addBypassMethod("live");
    // The entry fits exactly what sendMethodMsg("live") would send, so the failure below can only
    // come from the bypass being taken first.
    moc.addSequence(request("live", "", json(R"([""])")), JsonInterpreterMoc::createResponse(json("\"scripted\"")),
                    false);
    const DeviceMessage offline = moc.sendMethodMsg("live");
    EXPECT_TRUE(offline.isResultError()) << "no communicator yet";
    EXPECT_NE(offline.getErrorString().find("No communicator"), std::string::npos) << offline.getErrorString();

    JaydevTest::ScriptedLink link;
    moc.setCommunicator(&link.communicator, false);
    // The reply carries id 1 because the earlier attempt without a communicator took no id from
    // this link.
    link.communicator.addBytes(JaydevTest::nul(R"({"id":1,"result":"live"})"));
    EXPECT_EQ(moc.sendMethodMsg("live").getParams().asString(), "live");
    EXPECT_EQ(link.communicator.written(),
              JaydevTest::requestBytes(R"({"id":1,"jsonrpc":"2.0","method":"live","params":[""]})"));
    EXPECT_EQ(moc.expectedSize(), 1) << "the script was not consulted";

    // The name was added twice, and neither registration may survive: the link is still attached,
    // yet the script answers now.
    moc.removeAllBypassMethods();
    EXPECT_EQ(moc.sendMethodMsg("live").getParams().asString(), "scripted");
}

TEST(JsonInterpreterMoc, TriggerDeliversTheFirstReplyToTheCallbacks) {
    JsonInterpreterMoc moc;
    std::vector<std::string> seen;
    moc.addCallback("lampChanged", [&](DeviceMessage m) { seen.push_back(JaydevTest::text(m.getParams())); });
    DeviceMessage notification = request("notify", "lampChanged", json(R"(["lampChanged",1])"));
    // The request side stays empty because triggerSequence waits for no send; it takes the front
    // entry and hands its reply to the callbacks registered under "lampChanged".
    moc.addSequence(DeviceMessage(), notification, false);
    moc.triggerSequence();
    EXPECT_EQ(seen, (std::vector<std::string>{R"(["lampChanged",1])"}));
    EXPECT_EQ(moc.expectedSize(), 0);

    EXPECT_THROW(moc.triggerSequence(), DeviceException);
    // The triggered entry was never a received message, so there is nothing to pop.
    EXPECT_THROW(moc.popNextReceivedMsg(), DeviceException);
    EXPECT_THROW(moc.popLastReceivedMsg(), DeviceException);
}

TEST(JsonInterpreterMoc, ReplyBuildersAndClearing) {
    const DeviceMessage value = JsonInterpreterMoc::createValueResponse(Json::Value(3));
    EXPECT_EQ(value.getCode(), "result");
    EXPECT_EQ(JaydevTest::text(value.getParams()), R"({"value":3})");
    const DeviceMessage error = JsonInterpreterMoc::createErrorResponse();
    EXPECT_TRUE(error.isResultError());
    EXPECT_EQ(error.getCode(), "");

    JsonInterpreterMoc moc;
    moc.addBypassMethod("live");
    moc.addSequence(request("get", "a", Json::Value()), value, false);
    moc.addSequence(request("get", "b", Json::Value()), value, false);
    // One entry is answered and one still waits, so clearing has something to remove on both
    // sides. The entries have null parameters and therefore accept the ["a"] that getValue sends.
    moc.getValue("a");
    moc.clearSequences();
    EXPECT_EQ(moc.expectedSize(), 0);
    EXPECT_EQ(moc.receivedSize(), 0);
    EXPECT_TRUE(moc.sendMethodMsg("live").isResultError()) << "bypass methods stay (and need a link)";
}

}  // namespace
