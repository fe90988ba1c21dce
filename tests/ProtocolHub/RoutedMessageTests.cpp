/*
 * Covers the request that wraps a message for another receiver, and the way back from a parsed
 * document to that message. buildRequest puts receiver, hint and message into params as strings,
 * and extractRoutedMessage picks the message out again without parsing it.
 */
#include "protocol/JsonProtocolHandler.h"
#include "protocol/RoutedJsonServiceProtocolHandler.h"

#include <gtest/gtest.h>

#include <string>

using namespace Halvane::DeviceFramework2::Protocol;

TEST(RoutedRequests, TextFormIsTheCompactRouteRequestWithALineFeedOnly) {
    RoutedJsonServiceProtocolHandler handler;
    std::string request;
    // The id is returned as text here although the JSON holds a number. The value form below
    // continues the same counter and gets "2".
    EXPECT_EQ(handler.buildRequest(request, "A", "B", "M"), "1");
    const std::string expected =
        "{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"route:message\",\"params\":{\"hint\":\"B\",\"message\":\"M\","
        "\"to\":\"A\"}}\n";
    EXPECT_EQ(request, expected);
    EXPECT_EQ(request.size(), 95u);

    Json::Value value;
    EXPECT_EQ(handler.buildRequest(value, "to", "hint", "msg"), "2");
    EXPECT_EQ(value["id"], Json::Value(2));
    EXPECT_EQ(value["method"], Json::Value("route:message"));
    EXPECT_EQ(value["params"]["to"], Json::Value("to"));
}

TEST(RoutedRequests, AMessageWithQuotesAndBackslashesTravelsAsAString) {
    RoutedJsonServiceProtocolHandler handler;
    // The message is itself JSON with escapes. It must come back as the identical string, not as
    // an object.
    const std::string inner = R"({"jsonrpc":"2.0","method":"x","params":["a\\b \"q\""]})";
    std::string request;
    handler.buildRequest(request, "projector-1", "", inner);
    const Json::Value parsed = parseJson(request);
    EXPECT_TRUE(parsed["params"]["message"].isString());
    EXPECT_EQ(RoutedJsonServiceProtocolHandler::extractRoutedMessage(parsed), Json::Value(inner));
}

TEST(RoutedRequests, ExtractTakesParamsFirstThenResult) {
    struct Case {
        const char* text;
        Json::Value expected;
    };
    // The presence of params decides, not its content: with params null or without a message, the
    // result member is not consulted and the answer is null. Documents that are no object give
    // null too.
    const Case cases[] = {
        {R"({"result":{"message":"r"}})", Json::Value("r")},
        {R"({"params":{"message":{"k":1}}})", parseJson(R"({"k":1})")},
        {R"({"params":{"other":1},"result":{"message":"r"}})", Json::Value()},
        {R"({"params":{"message":"p"},"result":{"message":"r"}})", Json::Value("p")},
        {R"({"id":1})", Json::Value()},
        {R"({"result":{}})", Json::Value()},
        {R"({"params":[1,2]})", Json::Value()},
        {R"({"result":"message"})", Json::Value()},
        {R"({"params":null,"result":{"message":"r"}})", Json::Value()},
        {R"([1])", Json::Value()},
        {R"("message")", Json::Value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RoutedJsonServiceProtocolHandler::extractRoutedMessage(parseJson(c.text)), c.expected);
    }
}
