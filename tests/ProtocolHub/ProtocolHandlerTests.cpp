/*
 * Pins down the JSON-RPC request builders, the JSON reader and the hub that hands out a shared
 * handler. Requests are built as text or into a Json::Value, and both forms draw ids from one
 * counter per handler, so tests that need fixed ids make a handler of their own and count from 1.
 * Texts are compared byte for byte, ending included, and some are read back with parseJson to show
 * that building and reading agree. The hub test uses the process-wide instance, so it compares ids
 * with one another instead of with fixed numbers.
 */
#include "protocol/JsonProtocolHandler.h"
#include "protocol/JsonRPCProtocolHandler.h"
#include "protocol/ParseExceptions.h"
#include "protocol/ProtocolHub.h"
#include "protocol/RoutedJsonServiceProtocolHandler.h"
#include "JsonTextBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Halvane::DeviceFramework2::Protocol;
using Exceptions::ParseException;
using JsonRPC::JsonRPCProtocolHandler;

TEST(JsonRPCRequests, TextFormIsTheCompactObjectALineFeedAndANul) {
    JsonRPCProtocolHandler handler;
    EXPECT_EQ(JsonRPCProtocolHandler::FIRST_JSON_REQUEST_ID, 1);
    std::string request = "old content";
    EXPECT_EQ(handler.getRequestString(request, "m"), 1);
    // The length is given because the text holds a NUL: without it the string would stop after the
    // line feed, at 50 bytes. The object takes 49 bytes, and the line feed and the NUL bring it to
    // 51.
    const std::string expected("{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"m\",\"params\":[]}\n\0", 51);
    EXPECT_EQ(request, expected);
    EXPECT_EQ(request.size(), 51u);

    Json::Value params(Json::objectValue);
    params["z"] = 0.1;
    params["a"] = "\xc3\xa9";
    EXPECT_EQ(handler.buildJsonRequest(request, "set", params), 2);
    // Members come out in key order, "a" before "z", although "z" was set first. The two UTF-8
    // bytes stay as they are instead of turning into an escape, and 0.1 is written with 17
    // significant digits, enough to read back the same double.
    const std::string second(
        "{\"id\":2,\"jsonrpc\":\"2.0\",\"method\":\"set\",\"params\":"
        "{\"a\":\"\xc3\xa9\",\"z\":0.10000000000000001}}\n\0",
        85);
    EXPECT_EQ(request, second);
}

TEST(JsonRPCRequests, TextsCarryTheCallersBytes) {
    for (const PlyraTest::JsonTextBytesCase& c : PlyraTest::jsonTextBytesCases()) {
        SCOPED_TRACE(c.what);
        // A new handler for each case keeps the id at 1, which the expected text relies on.
        JsonRPCProtocolHandler handler;
        Json::Value params(Json::objectValue);
        // The same bytes serve as method, key and value, so each case covers all three places
        // where text gets quoted.
        params[c.bytes] = c.bytes;
        std::string request;
        handler.buildJsonRequest(request, c.bytes, params);
        EXPECT_EQ(request, "{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":" + c.written + ",\"params\":{" + c.written + ":" +
                               c.written + "}}\n" + std::string(1, '\0'));
        const Json::Value back = parseJson(request);
        EXPECT_EQ(back["method"].asString(), c.bytes) << "the text reads back as the same bytes";

        RoutedJsonServiceProtocolHandler routed;
        routed.buildRequest(request, c.bytes, c.bytes, c.bytes);
        EXPECT_EQ(request, "{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"route:message\",\"params\":{\"hint\":" +
                               c.written + ",\"message\":" + c.written + ",\"to\":" + c.written + "}}\n");
        EXPECT_EQ(RoutedJsonServiceProtocolHandler::extractRoutedMessage(parseJson(request)).asString(), c.bytes);
    }
}

TEST(JsonRPCRequests, ObjectFormBuildsAValueAndKeepsOtherMembers) {
    JsonRPCProtocolHandler handler;
    Json::Value request(Json::objectValue);
    request["extra"] = 7;
    // A member the builder owns is overwritten, even when its type differs, while "extra"
    // survives: four request members and that one make the size 5.
    request["id"] = "replaced";
    Json::Value params(Json::arrayValue);
    params.append("x");
    EXPECT_EQ(handler.buildJsonRequest(request, "get", params), 1);
    EXPECT_EQ(request["id"], Json::Value(1));
    EXPECT_EQ(request["jsonrpc"], Json::Value("2.0"));
    EXPECT_EQ(request["method"], Json::Value("get"));
    EXPECT_EQ(request["params"], params);
    EXPECT_EQ(request["extra"], Json::Value(7));
    EXPECT_EQ(request.size(), 5u);

    Json::Value nullRequest;
    EXPECT_EQ(handler.buildJsonRequest(nullRequest, "m", Json::Value()), 2);
    EXPECT_TRUE(nullRequest.isObject());

    Json::Value array(Json::arrayValue);
    // An array cannot hold named members, so it is refused before an id is drawn; the next good
    // request gets 3, not 4.
    EXPECT_THROW(handler.buildJsonRequest(array, "m", Json::Value()), std::invalid_argument);
    Json::Value next;
    EXPECT_EQ(handler.buildJsonRequest(next, "m", Json::Value()), 3) << "a refused request takes no id";
}

TEST(JsonRPCRequests, ConcurrentBuildersGetDistinctIds) {
    JsonRPCProtocolHandler handler;
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                std::string text;
                // Odd rounds build text and even rounds build a value, so both forms compete for
                // the same counter. Each thread appends to its own list, which therefore needs no
                // lock.
                ids[t].push_back(i % 2 ? handler.getRequestString(text, "m") : [&] {
                    Json::Value value;
                    return handler.buildJsonRequest(value, "m", Json::Value());
                }());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<int> all;
    for (const auto& list : ids)
        all.insert(list.begin(), list.end());
    // 8 threads with 2000 requests each make 16000 ids. That many distinct values between 1 and
    // 16000 leave no room for a gap or a duplicate.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), kThreads * kPerThread);
}

TEST(ParseJson, ReadsAnyValueCommentsAndRequestTexts) {
    JsonRPCProtocolHandler handler;
    std::string request;
    handler.getRequestString(request, "m");
    const Json::Value parsed = parseJson(request);
    EXPECT_EQ(parsed["method"], Json::Value("m"));
    EXPECT_EQ(parseJson("42"), Json::Value(42));
    EXPECT_EQ(parseJson("\"text\""), Json::Value("text"));
    EXPECT_EQ(parseJson("// note\n{\"a\": /* inline */ 1}")["a"], Json::Value(1));
    // Reading stops after the first complete value. What follows it is ignored, which also lets
    // request texts with their closing NUL be parsed.
    EXPECT_EQ(parseJson("[1] trailing words"), parseJson("[1]"));
    EXPECT_EQ(handler.parseResponseString("{\"result\":true}")["result"], Json::Value(true));
    EXPECT_EQ(handler.parseMessageString("null"), Json::Value());
}

TEST(ParseJson, TextThatIsNotJsonRaisesWithTheWholeInput) {
    const std::string texts[] = {"", "   ", "{", "{\"a\":}", "[1,2", "tru"};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        try {
            parseJson(text);
            ADD_FAILURE() << "no exception";
        } catch (const ParseException& e) {
            EXPECT_EQ(std::string(e.what()),
                      "An error occurred while parsing: JsonProtocolHandler failed to parse: " + text);
        }
    }
}

TEST(ParseJson, NestingPastTheReadersLimitIsAParseException) {
    const std::string deep(2000, '[');
    EXPECT_THROW(parseJson(deep), ParseException);
    // The unclosed text above would be invalid at any depth. This one is well formed, so only its
    // depth can be the reason for the exception.
    const std::string closed = std::string(2000, '[') + std::string(2000, ']');
    EXPECT_THROW(parseJson(closed), ParseException);
    const std::string allowed = std::string(500, '[') + std::string(500, ']');
    EXPECT_TRUE(parseJson(allowed).isArray());
}

TEST(ExtractString, TextsOfMembers) {
    const Json::Value value = parseJson(R"({"s":"a\"b","t":true,"f":false,"n":null,"i":5,"a":[],"o":{}})");
    EXPECT_EQ(extractString(value, "s"), "a\"b");
    EXPECT_EQ(extractString(value, "t"), "true");
    EXPECT_EQ(extractString(value, "f"), "false");
    // A null member, an absent one and a value that is no object all give the empty text, so a
    // caller cannot tell them apart by the result.
    EXPECT_EQ(extractString(value, "n"), "");
    EXPECT_EQ(extractString(value, "absent"), "");
    EXPECT_EQ(extractString(Json::Value(), "s"), "");
    EXPECT_EQ(extractString(Json::Value(3), "s"), "") << "no object: no member";
    // Numbers, arrays and objects raise instead of being turned into text; a number is not
    // formatted.
    for (const char* key : {"i", "a", "o"}) {
        SCOPED_TRACE(key);
        try {
            extractString(value, key);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Type is not convertible to string");
        }
    }
}

TEST(ProtocolHubInstance, OneHubAndOneHandlerForEveryThread) {
    std::vector<ProtocolHub*> hubs(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < hubs.size(); ++i)
        threads.emplace_back([&, i] { hubs[i] = &ProtocolHub::instance(); });
    for (auto& thread : threads)
        thread.join();
    for (auto* hub : hubs)
        EXPECT_EQ(hub, hubs[0]);
    const auto handler = ProtocolHub::instance().getJsonProtocolHandler();
    EXPECT_EQ(handler, ProtocolHub::instance().getJsonProtocolHandler());
    // A copied hub shares the handler, and with it the id counter, instead of starting a new
    // sequence.
    ProtocolHub copy(ProtocolHub::instance());
    EXPECT_EQ(copy.getJsonProtocolHandler(), handler);
    Json::Value a, b;
    // The first id is taken as found, because anything else in the process may already have drawn
    // from the shared handler.
    const int first = handler->buildJsonRequest(a, "m", Json::Value());
    EXPECT_EQ(copy.getJsonProtocolHandler()->buildJsonRequest(b, "m", Json::Value()), first + 1);
    EXPECT_NE(ProtocolHub().getJsonProtocolHandler(), handler) << "a new hub has a handler of its own";
}
