/*
 * Exercises JsonConnection against scripted communicators, so that every byte, wait and id can be
 * checked without a device. A test usually queues the replies first, makes the call, then compares
 * the result or exception text with the recorded writes, read time-outs and virtual clock.
 * Requests are numbered from 1 and each text ends in a NUL, so a queued reply must carry the id
 * its call is about to get. Unread bytes and the id count stay in the connection between calls,
 * which is why table tests either build a fresh link per case or work out the next id.
 */
#include "DeviceManager/Jaydev/JsonConnection.h"

#include "JsonTextBytes.h"
#include "LogCapture.h"
#include "ScriptedLink.h"
#include "TestJson.h"

#include "Common/HalvaneException.h"
#include "Communicator/Communicator.h"
#include "Communicator/DeviceException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

using Jaydev::JsonConnection;
using JaydevTest::json;
using JaydevTest::messageOf;
using JaydevTest::nul;
using JaydevTest::requestBytes;

namespace {

// An explicit array, so that params is written as []; a default Json::Value would be written as
// null.
const Json::Value noArguments(Json::arrayValue);

struct JsonConnectionTest : ::testing::Test {
    // Declaration order matters: the reference and the connection are both built from the link,
    // and the connection is destroyed before it.
    JaydevTest::ScriptedLink link;
    ScriptedCommunicator& communicator = link.communicator;
    JsonConnection connection{&communicator};

    /// Writes requests until the next one gets id `id`, then forgets the writes.
    void advanceTo(std::int64_t id) {
        // getNextId reports the id last written, so the loop stops one short of the wanted id.
        // From a new connection advanceTo(6) sends five requests; if the count is already at 5 or
        // more it sends none. No replies are read here.
        while (connection.getNextId() < id - 1) {
            Json::Value request = json(R"({"jsonrpc":"2.0","method":"x","params":[]})");
            connection.sendMsg(request);
        }
        communicator.clearWrites();
    }

    /// The message of the HalvaneParseException that `call` throws (empty when none).
    template <typename Call>
    std::string parseFailure(Call call) {
        // Only the parse exception is caught. A DeviceNotConnectedException, for example, passes
        // through and fails the test instead of being mistaken for the expected refusal.
        try {
            call();
        } catch (const HalvaneParseException& e) {
            return messageOf(e);
        }
        ADD_FAILURE() << "no HalvaneParseException";
        return std::string();
    }
};

TEST_F(JsonConnectionTest, TypedCallsWriteExactRequestsAndReadTheirResult) {
    communicator.addBytes(nul(R"({"id":1,"result":"A"})"));
    communicator.addBytes(nul(R"({"id":2,"result":"B"})"));
    communicator.addBytes(nul(R"({"id":3,"result":"M1"})"));
    EXPECT_EQ(connection.callInternal<std::wstring>("StatusInterface::getModel", noArguments, 10000), L"A");
    EXPECT_EQ(connection.callInternal<std::wstring>("StatusInterface::getModel", noArguments, 10000), L"B");
    EXPECT_EQ(connection.callInternal<std::wstring>("StatusInterface::getModel", noArguments, 10000), L"M1");

    const std::vector<std::string> writes = communicator.writes();
    ASSERT_EQ(writes.size(), 3u);
    // The newline and NUL are appended as single characters, since a NUL inside a literal would
    // end the string early. They bring the 73 bytes of JSON to 75.
    const std::string third = std::string(R"({"id":3,"jsonrpc":"2.0","method":"StatusInterface::getModel",)") +
                              R"("params":[]})" + '\x0a' + '\x00';
    ASSERT_EQ(third.size(), 75u);
    EXPECT_EQ(writes[2], third);
    // After three calls the value is 3, the id just used, not the 4 that would come next.
    EXPECT_EQ(connection.getNextId(), 3);
    EXPECT_EQ(connection.getLogContext(), "[dev:1]");
}

TEST_F(JsonConnectionTest, TypedCallsConvertOrDropTheResult) {
    communicator.addBytes(nul(R"({"id":1,"result":[3,4]})"));
    communicator.addBytes(nul(R"({"id":2,"result":7})"));
    communicator.addBytes(nul(R"({"id":3})"));
    EXPECT_EQ(connection.callInternal<std::vector<int>>("A::b", noArguments, 10000), (std::vector<int>{3, 4}));
    // The void form still performs the whole exchange under id 2 and merely discards the 7.
    connection.callInternal<void>("A::c", json("[1,\"x\"]"), 10000);
    EXPECT_EQ(communicator.writes()[1], requestBytes(R"({"id":2,"jsonrpc":"2.0","method":"A::c","params":[1,"x"]})"));
    EXPECT_TRUE(connection.callInternal("A::d", noArguments, 10000).isNull()) << "no result member reads null";
}

// One scripted conversation: all reads are queued first, then one call is made for each entry in
// results. The read count shows whether a call was served from bytes left over by an earlier one.
struct ReadCase {
    const char* what;
    std::vector<std::string> reads;  // each one read of the communicator; "" scripts a silent read
    unsigned timeoutMs;
    std::vector<std::string> results;  // results of successive calls, as compact JSON
    std::size_t readCalls;             // reads of the communicator in all
};

TEST_F(JsonConnectionTest, ReadsTextsHoweverTheyArrive) {
    // Built by count, because a string made from the literal "\0" would be empty.
    const std::string z(1, '\0');
    // When two replies share a read, the second call must find its text among the bytes kept from
    // the first, hence one read for two results. Empty texts between NULs are skipped and never
    // taken for replies, but a read that brings nothing else still counts: a lone NUL and then the
    // reply make two.
    const ReadCase cases[] = {
        {"two replies in one read",
         {nul(R"({"id":1,"result":1})") + nul(R"({"id":2,"result":2})")},
         10000,
         {"1", "2"},
         1},
        {"NULs before and between replies",
         {z + z + nul(R"({"id":1,"result":1})") + z + z + z + nul(R"({"id":2,"result":2})")},
         10000,
         {"1", "2"},
         1},
        {"a read of a lone NUL, then the reply", {z, nul(R"({"id":1,"result":"x"})")}, 10000, {"\"x\""}, 2},
        {"NULs at the start of a later read",
         {nul(R"({"id":1,"result":1})"), z + z + nul(R"({"id":2,"result":2})")},
         10000,
         {"1", "2"},
         2},
        {"a reply split over three reads",
         {R"({"id":1,)", R"("result":{"a")", nul(R"(:[1,2]}})")},
         10000,
         {R"({"a":[1,2]})"},
         3},
        {"time-out 0 waits through five silent reads",
         {"", "", "", "", "", nul(R"({"id":1,"result":true})")},
         0,
         {"true"},
         6},
        {"comments in a reply", {nul("{\"id\":1, /* late */ \"result\":5 // five\n}")}, 10000, {"5"}, 1},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new link and connection per case restart the ids at 1, which the scripted replies rely
        // on, and keep leftover bytes from reaching the next case.
        JaydevTest::ScriptedLink local;
        JsonConnection fresh(&local.communicator);
        for (const std::string& read : c.reads) {
            if (read.empty())
                local.communicator.addSilence();
            else
                local.communicator.addBytes(read);
        }
        for (const std::string& expected : c.results) {
            // Turning an exception into a recorded failure lets the remaining cases run.
            try {
                EXPECT_EQ(JaydevTest::text(fresh.callInternal("A::b", noArguments, c.timeoutMs)), expected);
            } catch (const HalvaneExceptionBase& e) {
                ADD_FAILURE() << messageOf(e);
            }
        }
        EXPECT_EQ(local.communicator.readTimeouts().size(), c.readCalls);
    }
}

TEST_F(JsonConnectionTest, TimeOutZeroReadsInSlicesWithoutDeadline) {
    communicator.addSilence(5);
    communicator.addBytes(nul(R"({"id":1,"result":1})"));
    EXPECT_EQ(connection.callInternal("A::b", noArguments, 0).asInt(), 1);
    for (int wait : communicator.readTimeouts())
        EXPECT_EQ(wait, JsonConnection::kNoDeadlineReadMs) << "no read asks for 0 ms (that would spin)";
    // Only the five silent slices move the clock; the read that delivers the reply adds nothing.
    EXPECT_EQ(communicator.nowMs(), 5 * JsonConnection::kNoDeadlineReadMs);
}

// A connection is brought to the point where its next call gets requestId, and that call then
// meets the replies in order.
struct IdCase {
    const char* what;
    std::int64_t requestId;
    std::vector<std::string> replies;
    std::string result;  // compact JSON, or empty for "id didn't match"
};

TEST_F(JsonConnectionTest, MatchesRepliesByIdWithAWindowOfSixteen) {
    // Two separate limits apply: how far below the request an id may lie, and how many late
    // replies one call may drop. Id 19 is only one below request 20, so these two lists test the
    // count alone: after 16 drops the right reply is still accepted, but a 17th stale one ends the
    // call.
    std::vector<std::string> sixteenStale(16, R"({"id":19,"result":0})");
    std::vector<std::string> seventeenStale(17, R"({"id":19,"result":0})");
    sixteenStale.push_back(R"({"id":20,"result":"mine"})");
    seventeenStale.push_back(R"({"id":20,"result":"mine"})");
    // For request 20 the ids 4 to 19 count as late and are dropped, while 3 is refused. Any id
    // above the request is refused too, since no request with that id has been sent yet. Ids that
    // are text, arrays or objects are refused even if their content would match, but the real 2.0
    // matches request 2.
    const IdCase cases[] = {
        {"a late reply is dropped", 6, {R"({"id":5,"result":0})", R"({"id":6,"result":7})"}, "7"},
        {"a reply ahead is refused", 6, {R"({"id":7,"result":0})"}, ""},
        {"16 below is late", 20, {R"({"id":4,"result":0})", R"({"id":20,"result":1})"}, "1"},
        {"17 below is refused", 20, {R"({"id":3,"result":0})"}, ""},
        {"16 stale replies are dropped", 20, sixteenStale, "\"mine\""},
        {"the 17th stale reply is refused", 20, seventeenStale, ""},
        {"a null id reads 0 and is far below", 20, {R"({"id":null,"result":0})"}, ""},
        {"a text id is refused", 1, {R"({"id":"1","result":0})"}, ""},
        {"an array id is refused", 1, {R"({"id":[1],"result":0})"}, ""},
        {"an object id is refused", 1, {R"({"id":{"n":1},"result":0})"}, ""},
        {"a real id reads as its integer", 2, {R"({"id":2.0,"result":3})"}, "3"},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.what);
        JaydevTest::ScriptedLink local;
        JsonConnection fresh(&local.communicator);
        // Sends requestId - 1 requests without reading, so the call below is numbered exactly
        // requestId.
        while (fresh.getNextId() < c.requestId - 1) {
            Json::Value request = json(R"({"jsonrpc":"2.0","method":"x","params":[]})");
            fresh.sendMsg(request);
        }
        std::string all;
        for (const std::string& reply : c.replies)
            all += nul(reply);
        local.communicator.addBytes(all);
        if (c.result.empty()) {
            // This message has no space after the prefix, unlike the parse and error messages, and
            // the comparison is exact.
            EXPECT_EQ(parseFailure([&] { fresh.callInternal("A::b", noArguments, 10000); }),
                      "[dev:1]JSON response id didn't match");
        } else {
            EXPECT_EQ(JaydevTest::text(fresh.callInternal("A::b", noArguments, 10000)), c.result);
        }
        // A refused exchange uses up its id just as a successful one does, and dropped replies do
        // not move the count.
        EXPECT_EQ(fresh.getNextId(), c.requestId);
    }
}

TEST_F(JsonConnectionTest, FailureTextsCarryThePrefixAndTheReply) {
    struct Case {
        const char* what;
        std::string reply;
        std::string message;
    };
    // An error member wins even when a result is present. Valid JSON that is not an object gets
    // the same message as text that does not parse. Each message ends with the reply exactly as
    // received.
    const Case cases[] = {
        {"error member beside a result", R"({"id":6,"error":{"code":1},"result":1})",
         R"([dev:1] Json response contained Error tag: {"id":6,"error":{"code":1},"result":1})"},
        {"no id", R"({"result":1})", R"([dev:1] JSON response missing id tag: {"result":1})"},
        {"not JSON", "{oops", "[dev:1] Failed to parse JSON response: {oops"},
        {"an array", "[1,2]", "[dev:1] Failed to parse JSON response: [1,2]"},
        {"a number", "42", "[dev:1] Failed to parse JSON response: 42"},
        {"a string", "\"id\"", "[dev:1] Failed to parse JSON response: \"id\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the first case needs this to send anything, so that its call is number 6. Later
        // calls get 7 and up, which does not matter because their replies fail before any id is
        // compared.
        advanceTo(6);
        communicator.addBytes(nul(c.reply));
        EXPECT_EQ(parseFailure([&] { connection.callInternal("A::b", noArguments, 10000); }), c.message);
    }
}

TEST_F(JsonConnectionTest, RefusedRepliesAreLoggedAsWarnings) {
    const std::pair<std::string, std::string> cases[] = {
        {"{oops", "[dev:1]JsonConnection::checkResponse() Failed to parse JSON response {oops"},
        {R"({"result":1})", R"([dev:1]JsonConnection::checkResponse() JSON response missing id tag {"result":1})"},
        {R"({"id":1,"error":2})", R"([dev:1]JsonConnection::checkResponse() Error response {"id":1,"error":2})"},
    };
    for (const auto& [reply, line] : cases) {
        SCOPED_TRACE(reply);
        PlyraTest::LogCapture log("DeviceManager.Jaydev.JsonConnection");
        // checkResponse is static, so the prefix is passed in and no exchange takes place. It must
        // both log and throw.
        EXPECT_THROW(JsonConnection::checkResponse(reply, JsonConnection::kRequiresId, "[dev:1]"),
                     HalvaneParseException);
        bool warned = false;
        // Level and text have to match in the same entry; a warning with other words, or these
        // words at another level, is not enough.
        for (const auto& entry : log.entries())
            warned |= entry.level == "WARN" && entry.message == line;
        EXPECT_TRUE(warned);
    }
}

TEST_F(JsonConnectionTest, SilenceFailsTheExchangeAndReadMsgGivesNull) {
    // With nothing queued the read is silent. A call turns that into a parse failure with an empty
    // reply after the prefix, whereas readMsg below answers the same silence with a null value.
    const std::string message = parseFailure([&] { connection.callInternal("A::b", noArguments, 10000); });
    EXPECT_EQ(message, "[dev:1] Failed to parse JSON response: ");
    EXPECT_EQ(communicator.nowMs(), 10000) << "one silent read of the whole time-out";
    EXPECT_TRUE(connection.readMsg(10000).isNull());
    EXPECT_EQ(communicator.nowMs(), 20000);
}

TEST_F(JsonConnectionTest, ResultNullInATypedCallHasNoLocation) {
    communicator.addBytes(nul(R"({"id":1,"result":null})"));
    try {
        connection.callInternal<int>("A::b", noArguments, 10000);
        FAIL() << "no exception";
    } catch (const HalvaneParseException& e) {
        // The reply itself was accepted and only the conversion to int failed, so the text lacks
        // the [dev:1] prefix. An untyped call would return null for a missing result instead of
        // throwing.
        EXPECT_EQ(messageOf(e), "JSON: result was nullptr, felt best not to read that");
        EXPECT_EQ(e.line, -1);
    }
}

TEST_F(JsonConnectionTest, ATextBegunBeforeTheTimeOutIsKeptForTheNextRead) {
    communicator.addBytes(R"({"method":"notify","params":["lamp)");
    // The silence ends the first readMsg while the text is still incomplete. Without it that call
    // would read on and get the whole message.
    communicator.addSilence();
    communicator.addBytes(nul(R"(Changed",1]})"));
    EXPECT_TRUE(connection.readMsg(50).isNull());
    // The tail is joined to the kept bytes in the middle of a string, "lamp" and "Changed", so
    // losing or repeating a single byte would show.
    const Json::Value notification = connection.readMsg(50);
    EXPECT_EQ(JaydevTest::text(notification), R"({"method":"notify","params":["lampChanged",1]})");
}

TEST_F(JsonConnectionTest, ReadMsgNeedsNoIdButRefusesErrors) {
    communicator.addBytes(nul(R"({"jsonrpc":"2.0","method":"notify","params":["x"]})"));
    // The presence of the member decides, not its content: even an empty error object is refused.
    communicator.addBytes(nul(R"({"error":{}})"));
    EXPECT_EQ(connection.readMsg(100)["method"].asString(), "notify");
    EXPECT_EQ(parseFailure([&] { connection.readMsg(100); }),
              R"([dev:1] Json response contained Error tag: {"error":{}})");
}

TEST_F(JsonConnectionTest, TextsLongerThanTheCapFailAndAreSkippedToTheirNul) {
    const std::size_t cap = JsonConnection::kMaxTextLength;
    // Exactly at the cap: accepted.
    const std::string head = R"({"id":1,"result":")";
    const std::string tail = R"("})";
    std::string exact = head + std::string(cap - head.size() - tail.size(), 'a') + tail;
    ASSERT_EQ(exact.size(), cap);
    communicator.addBytes(nul(exact));
    exact.clear();
    // The head takes 18 bytes and the tail 2, which leaves cap - 20 for the text between the
    // quotes.
    EXPECT_EQ(connection.callInternal("A::b", noArguments, 0).asString().size(), cap - 20);

    // One byte more, with no NUL for a while: refused at once, the rest skipped.
    communicator.addBytes(head + std::string(cap - head.size() - tail.size() + 1, 'b'));
    // The piece before this one holds cap - 1 bytes and is still within the limit, so it is these
    // bytes that carry the text over it.
    communicator.addBytes(std::string(100000, 'c'));
    // The tail and its NUL end the overlong text, and the next call must skip up to there before
    // it looks for a reply. That call is number 3, as the refused one used 2.
    communicator.addBytes(nul(tail) + nul(R"({"id":3,"result":"next"})"));
    EXPECT_EQ(parseFailure([&] { connection.callInternal("A::b", noArguments, 0); }),
              "[dev:1] JSON response longer than 67108864 bytes");
    EXPECT_EQ(connection.callInternal("A::b", noArguments, 10000).asString(), "next");
}

TEST_F(JsonConnectionTest, LinkFailuresPassOutAndTheNextExchangeWorks) {
    struct Case {
        const char* what;
        std::function<void(ScriptedCommunicator&)> fail;
    };
    // Each case breaks the link at a different stage of an exchange, and the same recovery must
    // follow.
    const Case cases[] = {
        {"read", [](ScriptedCommunicator& c) { c.addNotConnected(); }},
        {"write", [](ScriptedCommunicator& c) { c.failNextWrite(); }},
        {"connect",
         [](ScriptedCommunicator& c) {
             c.reset();
             c.failNextConnect();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        communicator.addBytes(R"({"id":99,"resu)");  // a text begun before the link went
        // Ends the readMsg below while the fragment is still held in the connection.
        communicator.addSilence();
        EXPECT_TRUE(connection.readMsg(50).isNull());
        c.fail(communicator);
        // Link failures keep their own type and are not turned into parse failures. The held
        // fragment must go with the link; otherwise the next reply would be appended to it and
        // fail to parse.
        EXPECT_THROW(connection.callInternal("A::b", noArguments, 10000), DeviceNotConnectedException);
        // Worked out from the current count, so the test does not depend on whether the failed
        // call used up an id.
        const std::int64_t next = connection.getNextId() + 1;
        communicator.addBytes(nul(R"({"id":)" + std::to_string(next) + R"(,"result":"ok"})"));
        EXPECT_EQ(connection.callInternal("A::b", noArguments, 10000).asString(), "ok");
    }
}

TEST_F(JsonConnectionTest, DeviceTimedOutCountsAsSilence) {
    // A time-out exception from one read must not end the call: it reads again within its
    // remaining time and finds the reply, hence two reads.
    communicator.addTimedOut();
    communicator.addBytes(nul(R"({"id":1,"result":2})"));
    EXPECT_EQ(connection.callInternal("A::b", noArguments, 10000).asInt(), 2);
    EXPECT_EQ(communicator.readTimeouts().size(), 2u);
}

TEST_F(JsonConnectionTest, ResetRestartsIdsOnlyForALoneConnection) {
    ScriptedCommunicator other(L"dev:2");
    advanceTo(4);  // ids 1..3 written
    // No other connection uses this communicator, so the reset takes effect and the next id is 1
    // instead of 4.
    connection.setCommunicator(&other, true);
    EXPECT_EQ(connection.getLogContext(), "[dev:2]");
    Json::Value request = json(R"({"jsonrpc":"2.0","method":"x","params":[]})");
    connection.sendMsg(request);
    EXPECT_EQ(request["id"], Json::Value(1)) << "the caller's object gets the id";
    EXPECT_EQ(connection.getNextId(), 1);

    connection.setCommunicator(&communicator, false);
    // The count follows the connection: it goes from 1 to 2 even though this communicator already
    // carried ids 1 to 3.
    connection.sendMsg(request);
    EXPECT_EQ(connection.getNextId(), 2) << "without reset ids go on";

    // Beside another connection on the same communicator a reset cannot restart the count.
    JsonConnection neighbour(&other);
    for (int i = 0; i < 7; ++i)
        neighbour.sendMsg(request);
    EXPECT_EQ(neighbour.getNextId(), 7);
    connection.setCommunicator(&other, false);
    // The connection stood at 2 and its neighbour at 7, so the next id is 8. Going on from 2 would
    // repeat ids that the neighbour has already used on the same link.
    connection.sendMsg(request);
    EXPECT_EQ(connection.getNextId(), 8) << "a switch goes on above both counts";
    // The reset is requested but the neighbour is still attached, so the count goes on to 9
    // instead of restarting at 1.
    connection.setCommunicator(&other, true);
    connection.sendMsg(request);
    EXPECT_EQ(connection.getNextId(), 9);
    EXPECT_EQ(request["id"], Json::Value(9));

    // The fixture's connection outlives the local communicator `other`, so it has to be detached
    // before the test ends.
    connection.setCommunicator(nullptr, false);
    EXPECT_EQ(connection.getLogContext(), "[dev:2]") << "a null communicator keeps the prefix";
}

TEST_F(JsonConnectionTest, ConnectionsOnOneCommunicatorShareTheirIds) {
    JsonConnection second(&communicator);
    // A's request times out; B's later request meets A's late reply first.
    EXPECT_EQ(parseFailure([&] { connection.callInternal("A::a", noArguments, 10000); }),
              "[dev:1] Failed to parse JSON response: ");
    // The first reply answers A's abandoned request. B runs as request 2, so it drops id 1 as late
    // and takes its own. If each connection counted from 1 by itself, B would also be request 1
    // and would accept A's result.
    communicator.addBytes(nul(R"({"id":1,"result":"for A"})") + nul(R"({"id":2,"result":"for B"})"));
    EXPECT_EQ(second.callInternal("B::b", noArguments, 10000).asString(), "for B");
    // The sequence is shared, but each connection reports the last id it wrote itself.
    EXPECT_EQ(connection.getNextId(), 1);
    EXPECT_EQ(second.getNextId(), 2);
    const std::vector<std::string> writes = communicator.writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1], requestBytes(R"({"id":2,"jsonrpc":"2.0","method":"B::b","params":[]})"));
}

TEST_F(JsonConnectionTest, CallCommunicatorReturnsTheWholeReply) {
    communicator.addBytes(nul(R"({"id":1,"jsonrpc":"2.0","result":{"a":1},"extra":true})"));
    // Unlike callInternal, this returns the reply object with its id and unknown members, not just
    // the result. The null params are sent as null and are not replaced by an empty array.
    const Json::Value reply = connection.callCommunicator("system:getFamily", Json::Value(), std::chrono::seconds(10));
    EXPECT_EQ(JaydevTest::text(reply), R"({"extra":true,"id":1,"jsonrpc":"2.0","result":{"a":1}})");
    EXPECT_EQ(communicator.writes()[0],
              requestBytes(R"({"id":1,"jsonrpc":"2.0","method":"system:getFamily","params":null})"));
}

TEST_F(JsonConnectionTest, ValidKeysNameTheFirstMissingOne) {
    // The keys are checked in the order method, params, jsonrpc. A request with only a method
    // lacks two keys, and params is the one named. A null value counts as present, so the last
    // case fails on jsonrpc instead.
    EXPECT_TRUE(connection.validKeysInRequest(json(R"({"method":"m","params":[],"jsonrpc":"2.0"})")));
    const std::pair<const char*, const char*> cases[] = {
        {R"({"params":[],"jsonrpc":"2.0"})", "[dev:1]JSON response missing tag: method"},
        {R"({"method":"m"})", "[dev:1]JSON response missing tag: params"},
        {R"({"method":"m","params":null})", "[dev:1]JSON response missing tag: jsonrpc"},
    };
    for (const auto& [request, message] : cases) {
        SCOPED_TRACE(request);
        EXPECT_EQ(parseFailure([&] { connection.validKeysInRequest(json(request)); }), message);
    }
}

TEST_F(JsonConnectionTest, RequestsCarryTheCallersBytes) {
    // The texts of the tree's JSON writer, each with the JSON string it must become.
    for (const PlyraTest::JsonTextBytesCase& c : PlyraTest::jsonTextBytesCases()) {
        SCOPED_TRACE(c.what);
        Json::Value params(Json::objectValue);
        // The same bytes serve as method, key and value, so each of these places has to encode
        // them alike.
        params[c.bytes] = c.bytes;
        const std::string expected = "{\"id\":7,\"jsonrpc\":\"2.0\",\"method\":" + c.written + ",\"params\":{" +
                                     c.written + ":" + c.written + "}}\n";
        // The built string ends with the newline alone; the closing NUL appears only in the bytes
        // written to the communicator.
        EXPECT_EQ(JsonConnection::buildRequestString(c.bytes, Json::Value(7), params), expected);

        // The bytes an exchange writes, and the reply's text read back as it came.
        communicator.clearWrites();
        // One connection serves all the cases, so the reply's id has to be worked out afresh each
        // time.
        const std::int64_t id = connection.getNextId() + 1;
        communicator.addBytes(nul("{\"id\":" + std::to_string(id) + ",\"result\":" + c.written + "}"));
        Json::Value array(Json::arrayValue);
        array.append(c.bytes);
        EXPECT_EQ(connection.callInternal(c.bytes, array, 10000).asString(), c.bytes);
        const std::vector<std::string> writes = communicator.writes();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0], requestBytes("{\"id\":" + std::to_string(id) + ",\"jsonrpc\":\"2.0\",\"method\":" +
                                          c.written + ",\"params\":[" + c.written + "]}"));
    }
}

/// A device on a virtual clock that answers every `periodMs` with the same reply, whatever it
/// was asked. `honoursWait`: a read returns when the next reply comes or when its wait is
/// over, as a socket's does; otherwise a read waits for the next reply however long that is
/// (a link that overshoots its wait: the most one read can add to a call).
class PeriodicReplyLink : public Communicator {
public:
    // The first reply falls due one full period after the clock's zero.
    PeriodicReplyLink(std::string reply, std::int64_t periodMs, bool honoursWait)
        : m_reply(nul(reply)), m_periodMs(periodMs), m_nextReplyMs(periodMs), m_honoursWait(honoursWait) {}
    // Disconnecting here lets the call reach this class's overrides; once the base destructor
    // runs, virtual calls no longer do.
    ~PeriodicReplyLink() override { disconnect(); }

    std::wstring getType() const override { return L"PERIODIC"; }
    std::wstring getLocationDes() const override { return L"dev:1"; }
    std::int64_t nowMs() const { return m_nowMs.load(); }
    int replies() const { return m_replies; }
    /// The wait each read asked for.
    const std::vector<int>& waits() const { return m_waits; }

protected:
    int readInternal(char* buffer, int max, int timeoutMs) override {
        m_waits.push_back(timeoutMs);
        // The comparison is strict, so a reply due at the very moment the wait ends is still
        // delivered. With a period of 400, a wait of 500 from 0 returns the reply at 400; a wait
        // of 100 from there ends at 500, before the reply due at 800, and gives -1 for silence.
        if (m_honoursWait && m_nowMs.load() + timeoutMs < m_nextReplyMs) {
            m_nowMs += timeoutMs;
            return -1;
        }
        // The maximum keeps the clock from running backwards when the reply was already due. The
        // next due time is counted from the last one, not from the moment of the read.
        m_nowMs = std::max(m_nowMs.load(), m_nextReplyMs);
        m_nextReplyMs += m_periodMs;
        ++m_replies;
        // Whatever exceeds max is lost, not kept for the next read, so this link suits only
        // replies shorter than the reader's buffer.
        const int count = std::min(max, static_cast<int>(m_reply.size()));
        std::copy(m_reply.begin(), m_reply.begin() + count, buffer);
        return count;
    }
    void writeInternal(const char*, int) override {}
    void connectInternal() override {}
    void disconnectInternal() override {}
    void toXmlInternal(std::wostream&, int) const override {}

private:
    const std::string m_reply;
    const std::int64_t m_periodMs;
    std::int64_t m_nextReplyMs;
    const bool m_honoursWait;
    std::atomic<std::int64_t> m_nowMs{0};  // the library's clock reads it
    int m_replies = 0;
    std::vector<int> m_waits;
};

TEST(JsonConnectionDeadline, StaleRepliesCannotHoldACallPastItsTimeOutAndOneRead) {
    struct Case {
        const char* what;
        bool honoursWait;
        std::int64_t endsAtMs;  // after the send
        int staleReplies;
        std::vector<int> waits;  // each read waits what is left of the call's time
    };
    // Both calls start at 0 with 500 ms, meet a stale reply at 400 and then ask for the remaining
    // 100. A link that keeps to its wait ends at 500 with one stale reply; one that overshoots
    // returns at 800 with a second. Giving every read the full 500 again would let stale replies
    // hold the call for as long as they kept coming.
    const Case cases[] = {
        {"reads that end with their wait", true, 500, 1, {500, 100}},
        {"reads that overshoot their wait", false, 800, 2, {500, 100}},
    };
    constexpr unsigned kTimeoutMs = 500;
    constexpr std::int64_t kPeriodMs = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeriodicReplyLink link(R"({"id":1,"result":"stale"})", kPeriodMs, c.honoursWait);
        // While this object lives, the connection measures its deadline on the link's virtual
        // time. It refers to the link, so it must be declared after it and be destroyed first.
        Jaydev::ProcessClock::Scope clock([&link] { return link.nowMs(); });
        JsonConnection connection(&link);
        Json::Value earlier = json(R"({"jsonrpc":"2.0","method":"x","params":[]})");
        // Using up id 1 makes the call below request 2, so the repeated replies count as late and
        // are dropped; as request 1 it would accept the first of them.
        connection.sendMsg(earlier);  // request 1, whose reply keeps coming late
        PlyraTest::LogCapture log("DeviceManager.Jaydev.JsonConnection");
        std::string message;
        try {
            connection.callInternal("A::b", noArguments, kTimeoutMs);
            ADD_FAILURE() << "the call returned";
        } catch (const HalvaneParseException& e) {
            message = messageOf(e);
        }
        EXPECT_EQ(message, "[dev:1] Failed to parse JSON response: ") << "the time-out text";
        // The general bound is the time-out plus one overshooting read, 500 + 400 = 900; the next
        // check pins the exact end within it.
        EXPECT_LE(link.nowMs(), static_cast<std::int64_t>(kTimeoutMs) + kPeriodMs);
        EXPECT_EQ(link.nowMs(), c.endsAtMs);
        EXPECT_EQ(link.replies(), c.staleReplies);
        EXPECT_EQ(link.waits(), c.waits);
        EXPECT_TRUE(log.contains("Dropped a late reply with the id 1 to request 2"));
    }
}

TEST(JsonConnectionNoLink, ExchangesNeedACommunicator) {
    // A null communicator is accepted at construction and gives an empty prefix; the failure comes
    // only when an exchange is attempted.
    JsonConnection connection(nullptr);
    EXPECT_EQ(connection.getLogContext(), "");
    EXPECT_THROW(connection.callInternal("A::b", Json::Value(Json::arrayValue), 10000), DeviceNotConnectedException);
}

}  // namespace
