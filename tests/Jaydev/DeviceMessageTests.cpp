/*
 * Pins down how device messages are built, changed, compared and turned to and from JSON text.
 * Most tests run a table of inputs through one operation and print the failing input through a
 * scoped trace. Messages are made by constructors and factory functions or by the parser from a
 * JSON object, and then read through the same accessors. The shape of the parameters (null, array,
 * object or scalar) decides which accessors work and which raise an exception.
 */
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonParser.h"

#include "TestJson.h"

using namespace JaydevTest;
using Jaydev::DeviceMessage;
using Jaydev::JsonParser;

TEST(DeviceMessage, GetAndSetMessagesHaveTheirExactTexts) {
    struct Case {
        DeviceMessage message;
        const char* text;
    };
    // A get puts the code in an array, except "error", which becomes an object member. A set with
    // a scalar sends [code, value], while an object, an array or null is sent as it is, without
    // the code. CreateObjMsg takes the method name from its caller.
    const Case cases[] = {
        {DeviceMessage("c"), "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"get\",\"params\":[\"c\"]}\n"},
        {DeviceMessage("error"), "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"get\",\"params\":{\"error\":true}}\n"},
        {DeviceMessage("c", Json::Value(5)),
         "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"set\",\"params\":[\"c\",5]}\n"},
        {DeviceMessage("c", json("{\"a\":1}")),
         "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"set\",\"params\":{\"a\":1}}\n"},
        {DeviceMessage("c", json("[1,2]")), "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"set\",\"params\":[1,2]}\n"},
        {DeviceMessage("c", Json::Value()), "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"set\",\"params\":null}\n"},
        {DeviceMessage(), "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"\",\"params\":null}\n"},
        {DeviceMessage::CreateObjMsg("c", "Warp::set", Json::Value("x")),
         "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"Warp::set\",\"params\":[\"c\",\"x\"]}\n"},
        {DeviceMessage::CreateDebugGetResponse("c", Json::Value(0.1)),
         "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"get\",\"params\":0.1}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The text is compared whole, including the closing newline and the key order.
        EXPECT_EQ(c.message.toString(), c.text);
        EXPECT_EQ(c.message.getErrorString(), "");
    }
    // The message keeps its code even where the text does not show it, as in the debug response,
    // whose params hold only the value.
    EXPECT_EQ(DeviceMessage("c", Json::Value(5)).getCode(), "c");
    EXPECT_EQ(DeviceMessage::CreateDebugGetResponse("k", Json::Value(1)).getCode(), "k");
}

TEST(DeviceMessage, NamedParametersNeedAnObjectOrNull) {
    DeviceMessage fresh;
    // Reading is not neutral: asking for "a" on null params turns them into an object and adds "a"
    // with a null value. That is why the next checks find the key.
    EXPECT_TRUE(fresh["a"].isNull());
    EXPECT_EQ(text(fresh.getParams()), "{\"a\":null}");
    EXPECT_TRUE(fresh.paramExists("a"));
    fresh["b"] = 2;
    EXPECT_EQ(text(fresh.getValue()), "{\"a\":null,\"b\":2}");

    // A get for "c" holds the array ["c"], which cannot take named members.
    DeviceMessage list("c");
    try {
        list["a"];
        ADD_FAILURE() << "a named parameter of an array";
    } catch (const HalvaneExceptionRuntime& e) {
        EXPECT_EQ(messageOf(e), "Parameter is not an object.");
        // The exception carries the line it was thrown from instead of -1.
        EXPECT_NE(e.line, -1);
    }
    EXPECT_EQ(text(list.getParams()), "[\"c\"]") << "the message is left unchanged";
    // "c" is an element of the array, not a member name, so it does not count as a parameter here.
    // The query itself does not throw.
    EXPECT_FALSE(list.paramExists("c"));
}

TEST(DeviceMessage, IndexedParametersStopOnePastTheEnd) {
    DeviceMessage message;
    message.setParams(json("[1,\"two\"]"));
    EXPECT_EQ(message[0], Json::Value(1));
    EXPECT_EQ(message.getParamAt(1), Json::Value("two"));
    // With two elements, indexes 0 and 1 hold values, 2 gives null, and 3 is the first to throw.
    EXPECT_TRUE(message.getParamAt(2).isNull());
    for (unsigned past : {3u, 100u}) {
        try {
            message.getParamAt(past);
            ADD_FAILURE() << "index " << past;
        } catch (const HalvaneIndexOutOfBoundsException& e) {
            // The text is fixed and does not contain the index, so 3 and 100 give the same
            // message.
            EXPECT_EQ(messageOf(e), "Index[index] is greater than size of params");
        }
    }
    DeviceMessage empty;
    // Null params count as size 0, so index 0 is the one allowed step past the end and 1 already
    // throws.
    EXPECT_TRUE(empty[0u].isNull());
    EXPECT_THROW(empty.getParamAt(1), HalvaneIndexOutOfBoundsException);
    DeviceMessage scalar = DeviceMessage::CreateDebugGetResponse("c", Json::Value(5));
    // A scalar is not indexed at all, so the bound does not apply and index 3 gives null.
    EXPECT_TRUE(scalar.getParamAt(3).isNull());

    // The first added parameter turns null params into an array; later ones are appended in order.
    empty.addParameter(Json::Value(1));
    empty.addParameter(Json::Value("x"));
    EXPECT_EQ(text(empty.getParams()), "[1,\"x\"]");
    DeviceMessage object("c", json("{\"a\":1}"));
    // An object has no next position, so the call throws and leaves the params as they were.
    EXPECT_THROW(object.addParameter(Json::Value(2)), HalvaneExceptionRuntime);
    EXPECT_EQ(text(object.getParams()), "{\"a\":1}");
}

TEST(DeviceMessage, ErrorResultsAreFoundByCodeMemberOrElement) {
    struct Case {
        const char* code;
        const char* params;
        bool error;
    };
    // An array counts if "error" is one of its direct elements, at any position, and an object if
    // it has a member of that name, even a null one. A plain string, a member value or a nested
    // array does not count. The code "error" is enough by itself.
    const Case cases[] = {
        {"x", "[\"error\"]", true},
        {"x", "[\"fine\",\"error\"]", true},
        {"x", "\"error\"", false},
        {"x", "{\"error\":null}", true},
        {"x", "{\"code\":\"error\"}", false},
        {"x", "{}", false},
        {"x", "null", false},
        {"error", "[1]", true},
        {"x", "[1,[\"error\"]]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.params);
        // This factory takes code and params separately, so each can be varied without affecting
        // the other.
        DeviceMessage message = DeviceMessage::CreateDebugGetResponse(c.code, json(c.params));
        EXPECT_EQ(message.isResultError(), c.error);
        // Being null and being an error are separate answers: null params with the code "x" are
        // null but not an error.
        EXPECT_EQ(message.isResultNull(), std::string(c.params) == "null");
        EXPECT_EQ(message.isResultNullOrError(), c.error || std::string(c.params) == "null");
    }
    // Holds for a plain get request too, since its code is "error" and its params are
    // {"error":true}.
    EXPECT_TRUE(DeviceMessage("error").isResultError());
}

TEST(DeviceMessage, ReadsRepliesNotificationsAndRequests) {
    struct Case {
        const char* object;
        int id;
        const char* method;
        const char* code;
        const char* params;
    };
    // The result becomes the params, but a null result gives way to the "params" member. The code
    // comes from a "code" member or the first string of a notification's array. An id that is not
    // an integer, such as "7" or 1.0, reads as 0. The method true becomes "true" and null becomes
    // empty. An array instead of an object leaves the defaults.
    const Case cases[] = {
        {"{\"id\":7,\"jsonrpc\":\"2.0\",\"result\":{\"code\":\"C\",\"v\":1}}", 7, "", "C", "{\"code\":\"C\",\"v\":1}"},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"notify\",\"params\":[\"S\",2]}", 0, "notify", "S", "[\"S\",2]"},
        {"{\"id\":3,\"result\":null,\"params\":[1]}", 3, "", "", "[1]"},
        {"{\"id\":\"7\",\"method\":true,\"result\":[]}", 0, "true", "", "[]"},
        {"{\"id\":-2147483648,\"method\":null,\"result\":\"x\"}", -2147483647 - 1, "", "", "\"x\""},
        {"{\"id\":1.0,\"result\":{\"code\":false}}", 0, "", "false", "{\"code\":false}"},
        {"[1,2]", 0, "", "", "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        const DeviceMessage message = JsonParser::convertToMessage(json(c.object));
        // The lowest int is written as -2147483647 - 1 in the table because 2147483648 alone does
        // not fit an int.
        EXPECT_EQ(message.getId(), c.id);
        EXPECT_EQ(message.getMethod(), c.method);
        EXPECT_EQ(message.getCode(), c.code);
        EXPECT_EQ(text(message.getParams()), c.params);
        EXPECT_EQ(message.getErrorString(), "");
    }
    struct Refusal {
        const char* object;
        const char* message;
    };
    // 2147483648 is one more than the largest int, so it raises an error rather than reading as 0
    // like a string id. A method or code may be a string, boolean or null, but the number, object
    // and array tried here are refused.
    const Refusal refusals[] = {
        {"{\"id\":2147483648,\"result\":1}", "unsigned integer out of signed int range"},
        {"{\"id\":1,\"method\":5,\"result\":1}", "Type is not convertible to string"},
        {"{\"id\":1,\"method\":{},\"result\":1}", "Type is not convertible to string"},
        {"{\"id\":1,\"result\":{\"code\":[1]}}", "Type is not convertible to string"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.object);
        try {
            JsonParser::convertToMessage(json(r.object));
            ADD_FAILURE() << "converted";
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(messageOf(e), r.message);
        }
    }
}

TEST(DeviceMessage, MessagesWithTheSameIdAreEqual) {
    const DeviceMessage a = JsonParser::convertToMessage(json("{\"id\":4,\"method\":\"a\",\"params\":[]}"));
    const DeviceMessage b = JsonParser::convertToMessage(json("{\"id\":4,\"method\":\"b\",\"params\":[1]}"));
    const DeviceMessage c = JsonParser::convertToMessage(json("{\"id\":5,\"method\":\"a\",\"params\":[]}"));
    // Only the id decides: a and b share id 4 but differ in method and params, while a and c share
    // both and differ in id.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    DeviceMessage copy = c;
    copy.setMethod("other");
    copy.setCode("k");
    copy.setErrorString("failed");
    EXPECT_TRUE(copy == c);
    EXPECT_EQ(c.getMethod(), "a") << "a copy owns its fields";
    // The id and params come from the original, the method from the change. Neither the code nor
    // the error string appears in the text.
    EXPECT_EQ(copy.toString(), "{\"id\":5,\"jsonrpc\":\"2.0\",\"method\":\"other\",\"params\":[]}\n");
}

TEST(JsonParser, RecognisesTheBasicKeysOfRequestsAndReplies) {
    struct Case {
        const char* object;
        bool idRequired;
        bool request;
        bool expected;
    };
    // The first flag demands an integer id; without it the string "1" passes. The second selects
    // the payload key: "params" for a request, "result" for a reply. Params may be an array,
    // object or null, but not 5, and must be present. The version must be a string, so 2 fails. An
    // array that merely lists the key names is not a message.
    const Case cases[] = {
        {"{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"get\",\"params\":[]}", true, true, true},
        {"{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"get\",\"params\":null}", true, true, true},
        {"{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"get\",\"params\":5}", true, true, false},
        {"{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"get\"}", true, true, false},
        {"{\"id\":\"1\",\"jsonrpc\":\"2.0\",\"method\":\"get\",\"params\":{}}", true, true, false},
        {"{\"id\":\"1\",\"jsonrpc\":\"2.0\",\"method\":\"get\",\"params\":{}}", false, true, true},
        {"{\"id\":1,\"jsonrpc\":2,\"method\":\"get\",\"params\":{}}", true, true, false},
        {"{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"get\",\"result\":{}}", true, false, true},
        {"{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"get\",\"params\":{}}", true, false, false},
        {"[\"id\",\"jsonrpc\",\"method\",\"params\"]", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        EXPECT_EQ(JsonParser::containsBasicMessageKeys(json(c.object), c.idRequired, c.request), c.expected);
    }
    const Json::Value value = json("{\"a\":1,\"b\":\"x\"}");
    EXPECT_TRUE(JsonParser::isMemberAndType(value, "a", [](Json::Value v) { return v.isInt(); }));
    EXPECT_FALSE(JsonParser::isMemberAndType(value, "b", [](Json::Value v) { return v.isInt(); }));
    // The predicate would accept anything, so the false shows that a value which is not an object
    // is turned away before the predicate matters.
    EXPECT_FALSE(JsonParser::isMemberAndType(json("[1]"), "a", [](Json::Value) { return true; }));
    // The basic message has an id and a method but no params, so it does not yet pass as a
    // request.
    EXPECT_EQ(text(JsonParser::buildBasicJsonValueMsg()), "{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"get\"}");
    DeviceMessage request("c");
    // A message turned into JSON satisfies the parser's own check. Its id is the default 0, which
    // still counts as an integer id.
    EXPECT_TRUE(JsonParser::containsBasicMessageKeys(JsonParser::convertToJsonValue(request), true, true));
}
