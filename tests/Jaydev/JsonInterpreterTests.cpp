/*
 * Runs a JsonInterpreter over a scripted communicator whose queued steps stand for incoming bytes,
 * silence and failures, then compares written requests, replies, callback events and log lines.
 * Replies are matched by id: ids start at 1 on a fresh link and rise by one per request, so a test
 * must queue each reply under the number its request will get. Ordinary sends turn a failure into
 * an error reply, while sendMethodMsgWithTimeout lets the exception through. Notifications met
 * while a send waits reach their callbacks before that send returns; between sends,
 * processMessages polls for them.
 */
#include "DeviceManager/Jaydev/JsonInterpreter.h"

#include "LogCapture.h"
#include "ScriptedLink.h"
#include "TestJson.h"

#include "Common/HalvaneException.h"
#include "Communicator/DeviceException.h"

#include <gtest/gtest.h>

#include <list>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

using Jaydev::DeviceMessage;
using Jaydev::JsonInterpreter;
using JaydevTest::json;
using JaydevTest::nul;
using JaydevTest::requestBytes;

namespace {

// Handed to LogCapture; the tests that look for log lines rely on the interpreter logging under
// exactly this name.
const char* const kLogger = "DeviceManager.Jaydev.JsonInterpreter";
// For the method "notify" the first parameter, "lampChanged", selects the callbacks; the method
// name itself does not.
const std::string kNotification = R"({"jsonrpc":"2.0","method":"notify","params":["lampChanged",1]})";

// The order of the members matters: the interpreter is built after the link it points to and
// destroyed before it.
struct JsonInterpreterTest : ::testing::Test {
    JaydevTest::ScriptedLink link;
    ScriptedCommunicator& communicator = link.communicator;
    JsonInterpreter interpreter{&communicator};
    // One list for all callbacks of a test, so comparing it whole checks the order between them
    // and also catches a call too many.
    std::vector<std::string> events;

    /// Records each call of a callback as "<name>:<code>".
    JsonInterpreter::CallbackHandle record(const std::string& name) {
        // The name is captured by value because the callback outlives the argument it came from.
        return interpreter.addCallback(name,
                                       [this, name](DeviceMessage m) { events.push_back(name + ":" + m.getCode()); });
    }
};

TEST_F(JsonInterpreterTest, SendsWriteExactRequests) {
    struct Case {
        const char* what;
        std::function<DeviceMessage(JsonInterpreter&)> send;
        std::string request;  // with id 1
    };
    // sendMethodMsg puts an empty code in front of a plain value, so 5 goes out as ["",5] and no
    // value as [""], but an object goes out unchanged. sendMsg puts its code first, giving
    // ["lamp",true], and sends null parameters when it has neither code nor value.
    const Case cases[] = {
        {"method alone", [](JsonInterpreter& i) { return i.sendMethodMsg("m"); },
         R"({"id":1,"jsonrpc":"2.0","method":"m","params":[""]})"},
        {"method and a plain value", [](JsonInterpreter& i) { return i.sendMethodMsg("m", Json::Value(5)); },
         R"({"id":1,"jsonrpc":"2.0","method":"m","params":["",5]})"},
        {"method and an object", [](JsonInterpreter& i) { return i.sendMethodMsg("m", json(R"({"a":1})")); },
         R"({"id":1,"jsonrpc":"2.0","method":"m","params":{"a":1}})"},
        {"sendMsg with a method", [](JsonInterpreter& i) { return i.sendMsg("ping"); },
         R"({"id":1,"jsonrpc":"2.0","method":"ping","params":null})"},
        {"sendMsg with a code", [](JsonInterpreter& i) { return i.sendMsg("get", "lamp"); },
         R"({"id":1,"jsonrpc":"2.0","method":"get","params":["lamp"]})"},
        {"sendMsg with a code and a value",
         [](JsonInterpreter& i) { return i.sendMsg("set", "lamp", Json::Value(true)); },
         R"({"id":1,"jsonrpc":"2.0","method":"set","params":["lamp",true]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ids are counted per communicator, so each row needs a link of its own for its request to
        // carry id 1.
        JaydevTest::ScriptedLink local;
        JsonInterpreter fresh(&local.communicator);
        // The reply has to be queued before the send, which writes and reads within one call.
        local.communicator.addBytes(nul(R"({"id":1,"result":{"value":2}})"));
        const DeviceMessage reply = c.send(fresh);
        EXPECT_FALSE(reply.isResultError());
        EXPECT_EQ(JaydevTest::text(reply.getParams()), R"({"value":2})");
        EXPECT_EQ(local.communicator.written(), requestBytes(c.request));
    }
}

TEST_F(JsonInterpreterTest, ValueOperationsReturnTheReplysParameters) {
    struct Case {
        std::function<Json::Value(JsonInterpreter&)> call;
        std::string request;
    };
    // Each operation differs from the others only in the method it sends; setValue also appends
    // the value after the name.
    const Case cases[] = {
        {[](JsonInterpreter& i) { return i.getValue("gain"); },
         R"({"id":1,"jsonrpc":"2.0","method":"get","params":["gain"]})"},
        {[](JsonInterpreter& i) { return i.setValue("gain", Json::Value(3)); },
         R"({"id":1,"jsonrpc":"2.0","method":"set","params":["gain",3]})"},
        {[](JsonInterpreter& i) { return i.getAttributes("gain"); },
         R"({"id":1,"jsonrpc":"2.0","method":"getAttributes","params":["gain"]})"},
        {[](JsonInterpreter& i) { return i.getProperties("gain"); },
         R"({"id":1,"jsonrpc":"2.0","method":"getProperties","params":["gain"]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        JaydevTest::ScriptedLink local;
        JsonInterpreter fresh(&local.communicator);
        local.communicator.addBytes(nul(R"({"id":1,"result":["gain",3]})"));
        // The whole result is returned, name included; the 3 is not taken out of ["gain",3].
        EXPECT_EQ(JaydevTest::text(c.call(fresh)), R"(["gain",3])");
        EXPECT_EQ(local.communicator.written(), requestBytes(c.request));
    }
}

TEST_F(JsonInterpreterTest, SilenceGivesTheErrorReplyWithTheTimeOutText) {
    PlyraTest::LogCapture log(kLogger);
    const DeviceMessage reply = interpreter.sendMethodMsg("m");
    EXPECT_TRUE(reply.isResultError());
    // The error reply is made up locally, so its id is 0 and its method is "get" although the
    // request was "m".
    EXPECT_EQ(reply.getId(), 0);
    EXPECT_EQ(reply.getMethod(), "get");
    EXPECT_EQ(reply.getCode(), "error");
    EXPECT_EQ(JaydevTest::text(reply.getParams()), R"({"error":true})");
    // The text ends with the source file and line of the throw. The pattern accepts any line
    // number, so the interpreter can be edited without touching this test.
    EXPECT_TRUE(
        std::regex_match(reply.getErrorString(),
                         std::regex(R"(\[dev:1\]JsonConnection read line timed out @ .*JsonInterpreter\.cpp:\d+)")))
        << reply.getErrorString();
    // Nothing arrived, so the wait ran for its full default length on the communicator's clock.
    EXPECT_EQ(communicator.nowMs(), 10000);
    // Other lines may be logged too, so the expected one is searched for. The request had no code,
    // hence the empty brackets in 'm()'.
    bool warned = false;
    for (const auto& entry : log.entries())
        warned |=
            entry.level == "WARN" && entry.message == "[dev:1]JsonInterpreter::sendMsg() Timedout Exception 'm()'";
    EXPECT_TRUE(warned);
}

TEST_F(JsonInterpreterTest, EachFailureKindHasItsRow) {
    struct Case {
        const char* what;
        std::function<void(ScriptedCommunicator&)> fail;
        std::string errorPattern;  // regular expression of the error text
        std::string level;
        std::string line;
    };
    // Location suffix that ends the error texts of thrown family exceptions.
    const std::string at = R"( @ .*:\d+)";
    // A time-out found by the connection and one thrown by the link both warn, but with different
    // lines. An error reply and an unreadable reply are both parse failures at ERROR, a missing
    // link is only INFO, and an unrelated std::exception leaves the error text empty, its "odd"
    // not being passed on. The empty line in the conversion row means that its wording is left
    // open.
    const Case cases[] = {
        {"no reply in time", [](ScriptedCommunicator&) {}, R"(\[dev:1\]JsonConnection read line timed out)" + at,
         "WARN", "[dev:1]JsonInterpreter::sendMsg() Timedout Exception 'get(lamp)'"},
        {"the link timed out",
         [](ScriptedCommunicator& c) { c.failNextWrite([] { HALVANE_THROW(DeviceTimedOutException, L"late"); }); },
         "late" + at, "WARN", "[dev:1]JsonInterpreter::sendMsg() Device Timedout Exception 'get(lamp)'"},
        {"an error reply", [](ScriptedCommunicator& c) { c.addBytes(nul(R"({"id":1,"error":{"code":3}})")); },
         R"(\[dev:1\] Json response contained Error tag: \{"id":1,"error":\{"code":3\}\})" + at, "ERROR",
         R"([dev:1]JsonInterpreter::sendMsg() Parse Exception 'get(lamp)' - [dev:1] Json response contained Error tag: {"id":1,"error":{"code":3}})"},
        {"a reply the message conversion refuses",
         [](ScriptedCommunicator& c) { c.addBytes(nul(R"({"id":1,"method":5})")); }, ".+", "ERROR", ""},
        {"no link", [](ScriptedCommunicator& c) { c.addNotConnected(L"gone"); }, "gone" + at, "INFO",
         "[dev:1]JsonInterpreter::sendMsg() Device Not Connected Exception 'get(lamp)'"},
        {"anything else", [](ScriptedCommunicator& c) { c.addThrow([] { throw std::runtime_error("odd"); }); }, "",
         "ERROR", "[dev:1]JsonInterpreter::sendMsg() Other Exception 'get(lamp)'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JaydevTest::ScriptedLink local;
        JsonInterpreter fresh(&local.communicator);
        PlyraTest::LogCapture log(kLogger);
        // The failure is put in place before the send and after the capture has started, so the
        // line logged during the send is seen.
        c.fail(local.communicator);
        const DeviceMessage reply = fresh.sendMsg("get", "lamp");
        EXPECT_EQ(reply.getCode(), "error");
        EXPECT_TRUE(reply.isResultError());
        // regex_match compares the whole text, so the empty pattern of the last row accepts
        // nothing but an empty error text.
        EXPECT_TRUE(std::regex_match(reply.getErrorString(), std::regex(c.errorPattern))) << reply.getErrorString();
        bool logged = false;
        for (const auto& entry : log.entries()) {
            // Without an exact line, the level and the fixed part of the parse message are enough.
            if (entry.level == c.level &&
                (c.line.empty() ? entry.message.find("Parse Exception 'get(lamp)' - ") != std::string::npos
                                : entry.message == c.line))
                logged = true;
        }
        EXPECT_TRUE(logged);
        // The interpreter stays usable.
        local.communicator.addBytes(nul(R"({"id":2,"result":1})"));
        // The failed request has used up id 1 whatever the failure was, even one during the write,
        // so this one is number 2.
        EXPECT_EQ(fresh.getValue("lamp").asInt(), 1);
    }
}

TEST_F(JsonInterpreterTest, WithTimeoutLetsTheFailureThrough) {
    EXPECT_THROW(interpreter.sendMethodMsgWithTimeout("m", Json::Value(), 500), HalvaneTimedOutException);
    // The wait lasted the 500 ms passed in, not the default 10000.
    EXPECT_EQ(communicator.nowMs(), 500);
    // An error member counts as a failure even when it is an empty object. The timed-out call had
    // taken id 1, so this reply is for id 2.
    communicator.addBytes(nul(R"({"id":2,"error":{}})"));
    EXPECT_THROW(interpreter.sendMethodMsgWithTimeout("m", Json::Value(), 500), HalvaneParseException);
    communicator.addBytes(nul(R"({"id":3,"result":[4]})"));
    EXPECT_EQ(JaydevTest::text(interpreter.sendMethodMsgWithTimeout("m", Json::Value(), 500).getParams()), "[4]");
}

TEST_F(JsonInterpreterTest, ABatchGoesOnAfterAFailure) {
    communicator.addBytes(nul(R"({"id":1,"result":1})"));
    // Lets the second message time out. The batch must still write the third, whose reply carries
    // id 3 because the failed one kept its number.
    communicator.addSilence();
    communicator.addBytes(nul(R"({"id":3,"result":3})"));
    // Built from a code alone, a message gets the method "get", as the third written request
    // shows. The batch takes pointers, so the messages have to live until it returns.
    DeviceMessage a("a"), b("b"), c("c");
    interpreter.sendBatchMessage({&a, &b, &c});
    const std::vector<std::string> writes = communicator.writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[2], requestBytes(R"({"id":3,"jsonrpc":"2.0","method":"get","params":["c"]})"));
    EXPECT_EQ(communicator.pendingSteps(), 0u) << "the third reply was read";
}

TEST_F(JsonInterpreterTest, NotificationsDuringARequestReachTheirCallbacksFirst) {
    record("lampChanged");
    // Must stay silent: a "notify" message is passed on under the name in its parameters. Other
    // methods, such as "lampNotify" below, are passed on under the method name, with the code
    // taken from the "code" member.
    record("notify");
    record("lampNotify");
    // Both notifications arrive in one piece of bytes and must still be split into two calls.
    communicator.addBytes(nul(kNotification) +
                          nul(R"({"jsonrpc":"2.0","method":"lampNotify","params":{"code":"on"}})"));
    communicator.addBytes(nul(R"({"id":1,"result":"fine"})"));
    const DeviceMessage reply = interpreter.sendMethodMsg("m");
    // Added only after the send has returned, so its place at the end shows that both callbacks
    // ran during the wait.
    events.push_back("reply:" + reply.getParams().asString());
    EXPECT_EQ(events, (std::vector<std::string>{"lampChanged:lampChanged", "lampNotify:on", "reply:fine"}));
}

TEST_F(JsonInterpreterTest, ALateReplyDuringALaterRequestIsPassedOnAndTheWaitGoesOn) {
    // Would catch a message passed on without a name, which is what a reply to a finished request
    // looks like.
    record("");
    EXPECT_TRUE(interpreter.sendMethodMsg("first").isResultError());
    // The first request timed out and took id 1 with it. Its reply now arrives while id 2 is
    // awaited, must not be taken for the answer, and must not end the wait either.
    communicator.addBytes(nul(R"({"id":1,"result":"late"})"));
    communicator.addBytes(nul(R"({"id":2,"result":"second"})"));
    EXPECT_EQ(interpreter.sendMethodMsg("second").getParams().asString(), "second");
    EXPECT_TRUE(events.empty()) << "a late reply names no notification";
}

TEST_F(JsonInterpreterTest, AnExchangeStartedByACallbackDuringAWaitLeavesTheOuterReplyToItsRequest) {
    // The notification comes during the outer wait; its callback asks something itself, and
    // the outer reply arrives while that inner exchange waits.
    std::string inner;
    // The callback runs inside the outer wait, so the inner request gets id 2. While waiting for
    // it, the interpreter reads the reply with id 1, keeps it for the outer request and reads on
    // to id 2. When the callback returns, the outer wait finds its reply already there.
    interpreter.addCallback("lampChanged",
                            [&](DeviceMessage) { inner = interpreter.sendMethodMsg("inner").getParams().asString(); });
    communicator.addBytes(nul(kNotification));
    communicator.addBytes(nul(R"({"id":1,"result":"outer"})"));
    communicator.addBytes(nul(R"({"id":2,"result":"inner"})"));
    const DeviceMessage outer = interpreter.sendMethodMsg("outer");
    EXPECT_FALSE(outer.isResultError());
    EXPECT_EQ(outer.getParams().asString(), "outer");
    EXPECT_EQ(inner, "inner");
    EXPECT_EQ(communicator.nowMs(), 0) << "nobody waited out a time-out";
    // Nothing is left over for a later exchange of the same id.
    communicator.addBytes(nul(R"({"id":3,"result":"third"})"));
    EXPECT_EQ(interpreter.sendMethodMsg("third").getParams().asString(), "third");
}

TEST_F(JsonInterpreterTest, PollingReadsNotificationsOnlyWhileEmissionIsOn) {
    record("lampChanged");
    communicator.addBytes(nul(kNotification));
    // With emission off the poll still reads, but what it reads is dropped. The notification is
    // not held back either: after switching on, only the second one is delivered.
    interpreter.setEmitMessages(false);
    interpreter.processMessages();
    EXPECT_TRUE(events.empty());
    communicator.addBytes(nul(kNotification));
    interpreter.setEmitMessages(true);
    interpreter.processMessages();
    interpreter.processMessages();  // silence
    EXPECT_EQ(events, (std::vector<std::string>{"lampChanged:lampChanged"}));
    // Three polls made three reads of 50 ms each, the one with emission off included.
    EXPECT_EQ(communicator.readTimeouts(), (std::vector<int>{50, 50, 50}));
    // Only the last poll found nothing and waited; the first two returned as soon as their message
    // was read.
    EXPECT_EQ(communicator.nowMs(), 50);
}

TEST_F(JsonInterpreterTest, CallbacksThatThrowOrRemoveThemselvesLeaveTheOthersAndTheResult) {
    PlyraTest::LogCapture log(kLogger);
    interpreter.addCallback("lampChanged", [](DeviceMessage) { throw std::runtime_error("callback broke"); });
    interpreter.addCallback("lampChanged", [](DeviceMessage) { HALVANE_THROW(HalvaneException, L"family broke"); });
    // Declared before it is assigned because the callback needs its own handle. It is captured by
    // reference and read only when the callback runs, by which time it is set.
    JsonInterpreter::CallbackHandle self;
    self = interpreter.addCallback("lampChanged", [&](DeviceMessage) {
        events.push_back("once");
        interpreter.removeCallback(self);
        record("lampChanged");  // added while the list is walked: called from the next message on
    });
    // Registered last, so it is reached only if the two throwing callbacks and the one that
    // removes itself leave the walk intact.
    record("lampChanged");
    communicator.addBytes(nul(kNotification) + nul(R"({"id":1,"result":"kept"})"));
    EXPECT_EQ(interpreter.sendMethodMsg("m").getParams().asString(), "kept");
    // The recorder added by the callback is missing here, since the message being delivered goes
    // only to callbacks that were registered when the delivery began.
    EXPECT_EQ(events, (std::vector<std::string>{"once", "lampChanged:lampChanged"}));
    EXPECT_TRUE(log.contains("callback broke"));
    EXPECT_TRUE(log.contains("family broke"));
    // Each throwing callback gives exactly one ERROR entry; the removal and the request itself
    // give none.
    int errors = 0;
    for (const auto& entry : log.entries())
        errors += entry.level == "ERROR";
    EXPECT_EQ(errors, 2);

    events.clear();
    communicator.addBytes(nul(kNotification));
    interpreter.processMessages();
    // For the next message the self-removing callback is gone, and the two recorders are the
    // original one and the one added during the first walk.
    EXPECT_EQ(events, (std::vector<std::string>{"lampChanged:lampChanged", "lampChanged:lampChanged"}));
}

TEST_F(JsonInterpreterTest, RecreatingTheConnectionRestartsIdsAndDropsBufferedBytes) {
    // The reply and a notification come in one piece. getValue stops at its reply, which leaves
    // the notification buffered in the connection.
    communicator.addBytes(nul(R"({"id":1,"result":1})") +
                          nul(R"({"jsonrpc":"2.0","method":"notify","params":["kept"]})"));
    EXPECT_EQ(interpreter.getValue("x").asInt(), 1);
    record("kept");
    // Passing false keeps the connection even though the communicator is set again, so the
    // buffered notification and the id count survive.
    EXPECT_EQ(interpreter.setCommunicator(&communicator, false), &communicator);
    interpreter.processMessages();
    EXPECT_EQ(events, (std::vector<std::string>{"kept:kept"})) << "buffered bytes stay without recreate";

    communicator.addBytes(nul(R"({"id":2,"result":2})") +
                          nul(R"({"jsonrpc":"2.0","method":"notify","params":["kept"]})"));
    EXPECT_EQ(interpreter.getValue("x").asInt(), 2);
    // Passing true builds a new connection: the second notification is lost with the old buffer,
    // and the next request has id 1 again instead of 3.
    interpreter.setCommunicator(&communicator, true);
    // Empties the record of writes so that written() below holds only the request sent after the
    // change.
    communicator.clearWrites();
    communicator.addBytes(nul(R"({"id":1,"result":3})"));
    EXPECT_EQ(interpreter.getValue("x").asInt(), 3) << "the buffered notification went with the old connection";
    EXPECT_EQ(communicator.written(), requestBytes(R"({"id":1,"jsonrpc":"2.0","method":"get","params":["x"]})"));
    // Still the one event from before; the dropped notification was not delivered late.
    EXPECT_EQ(events.size(), 1u);
}

}  // namespace
