/*
 * Exercises a registry that converts between JSON and C++ values by type name. Values travel as
 * void pointers: fromJson or create allocates one, toJson writes it back as JSON, and destroy
 * frees it under the same name. The tests use that round trip to pin down what each type accepts,
 * how numbers are narrowed and which exception a refusal raises. The last test has several threads
 * use the one shared registry at once.
 */
#include "protocol/JsonProtocolHandler.h"
#include "protocol/JsonRPCProtocolHandler.h"
#include "protocol/MarshalJson.h"
#include "protocol/ParseExceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Halvane::DeviceFramework2::Protocol;
using namespace Halvane::DeviceFramework2::Protocol::Exceptions;
using JsonRPC::MarshalJson;

namespace {

const std::string kPrefix = "An error occurred while parsing: ";
const std::string kInt = kPrefix + "Value could not be converted to an integer";
const std::string kUInt = kPrefix + "Value could not be converted to an unsigned integer";
const std::string kReal = kPrefix + "Value could not be converted to a real number";
const std::string kBool = kPrefix + "Value could not be converted to a boolean";
const std::string kString = kPrefix + "Value could not be converted to a string";
const std::string kVector = kPrefix + "Value could not be converted to a vector";
// Has no prefix, because this error is not one of the parse exceptions; a test below checks that.
const std::string kNotText = "Type is not convertible to string";

// The names must match the registry's spelling exactly, including case and the std:: part.
const char* const kAllTypes[] = {"char",
                                 "short",
                                 "int",
                                 "long long",
                                 "unsigned char",
                                 "unsigned short",
                                 "unsigned int",
                                 "unsigned long long",
                                 "float",
                                 "double",
                                 "bool",
                                 "std::string",
                                 "std::wstring",
                                 "std::vector<char>",
                                 "std::vector<short>",
                                 "std::vector<int>",
                                 "std::vector<long long>",
                                 "std::vector<unsigned char>",
                                 "std::vector<unsigned short>",
                                 "std::vector<unsigned int>",
                                 "std::vector<unsigned long long>"};

// A value read from JSON, written back: what the converter stored.
struct FromJsonCase {
    // The registered name, which selects the converter.
    const char* type;
    const char* input;   // JSON text
    // Differs from the input where the value was changed on the way: "300" read as char comes back
    // as "44". A null here means that the input must be refused.
    const char* stored;  // JSON text of the stored value written back, or null
    // Empty for accepted input, so an unexpected exception fails the comparison with its own text.
    std::string error;   // the exception's text when the input is refused
};

std::string compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    // Without indentation the writer puts everything on one line, so results can be compared with
    // short literals.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

}  // namespace

TEST(MarshalJson, ReadsAndRefusesValuesByTheRulesOfEachType) {
    // Integers too wide for a small type keep their low bits: 300 - 256 = 44 for char, 70000 -
    // 65536 = 4464 for short, and 256 becomes 0 for unsigned char. Fractions are cut toward zero,
    // so -2.9 gives -2. An int refuses 2147483648, one above its largest value, and unsigned int
    // refuses -0.5 and 4294967295.5 rather than cutting them. Vector elements follow the rules of
    // their own type and raise its error: [-1] as unsigned char reports the unsigned integer text,
    // while a null element reports the vector text.
    const FromJsonCase cases[] = {
        {"char", "300", "44", ""},
        {"char", "-1", "-1", ""},
        {"char", "true", "1", ""},
        {"short", "70000", "4464", ""},
        {"int", "2.9", "2", ""},
        {"int", "-2.9", "-2", ""},
        {"int", "2147483647", "2147483647", ""},
        {"int", "2147483648", nullptr, kInt},
        {"int", "2147483648.0", nullptr, kInt},
        {"int", "-2147483648.0", "-2147483648", ""},
        {"int", "-3000000000", "1294967296", ""},
        {"int", "\"5\"", nullptr, kInt},
        {"int", "[1]", nullptr, kInt},
        {"int", "{}", nullptr, kInt},
        {"long long", "-3000000000", "-3000000000", ""},
        {"long long", "3000000000", nullptr, kInt},
        {"long long", "-9223372036854775808", "-9223372036854775808", ""},
        {"long long", "18446744073709551615", nullptr, kInt},
        {"unsigned char", "256", "0", ""},
        {"unsigned char", "false", "0", ""},
        {"unsigned short", "65537", "1", ""},
        {"unsigned int", "-1", nullptr, kUInt},
        {"unsigned int", "4294967296", "0", ""},
        {"unsigned int", "4294967295.0", "4294967295", ""},
        {"unsigned int", "4294967295.5", nullptr, kUInt},
        {"unsigned int", "-0.5", nullptr, kUInt},
        {"unsigned int", "\"1\"", nullptr, kUInt},
        {"unsigned long long", "18446744073709551615", "18446744073709551615", ""},
        {"float", "0.5", "0.5", ""},
        {"float", "true", "1.0", ""},
        {"float", "\"0.5\"", nullptr, kReal},
        {"double", "7", "7.0", ""},
        {"double", "[]", nullptr, kReal},
        {"bool", "0.0", "false", ""},
        {"bool", "7", "true", ""},
        {"bool", "\"true\"", nullptr, kBool},
        {"bool", "{}", nullptr, kBool},
        {"std::string", "true", "\"true\"", ""},
        {"std::string", "\"a\\u00e9\"", "\"a\\u00e9\"", ""},
        {"std::string", "{}", nullptr, kString},
        {"std::string", "5", nullptr, kNotText},
        {"std::string", "1.5", nullptr, kNotText},
        {"std::wstring", "\"\\u00e9\\ud83d\\ude00\"", "\"\\u00e9\\ud83d\\ude00\"", ""},
        {"std::wstring", "[]", nullptr, kString},
        {"std::wstring", "5", nullptr, kNotText},
        {"std::vector<unsigned char>", "[]", "[]", ""},
        {"std::vector<unsigned char>", "[0,255,256]", "[0,255,0]", ""},
        {"std::vector<unsigned char>", "{}", nullptr, kVector},
        {"std::vector<unsigned char>", "[-1]", nullptr, kUInt},
        {"std::vector<char>", "[300,-1]", "[44,-1]", ""},
        {"std::vector<int>", "[1,\"2\"]", nullptr, kInt},
        {"std::vector<int>", "[1,null]", nullptr, kVector},
        {"std::vector<long long>", "5", nullptr, kVector},
        {"std::vector<unsigned long long>", "[18446744073709551615]", "[18446744073709551615]", ""},
    };
    const MarshalJson& registry = MarshalJson::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " from " + c.input);
        const Json::Value input = parseJson(c.input);
        try {
            void* value = registry.fromJson(input, c.type);
            ASSERT_NE(value, nullptr);
            const Json::Value written = registry.toJson(c.type, value);
            // Freed before the next assertion, which leaves the test on failure and would
            // otherwise leave the value allocated.
            registry.destroy(c.type, value);
            ASSERT_NE(c.stored, nullptr) << "accepted, expected: " << c.error;
            EXPECT_EQ(compact(written), c.stored);
        } catch (const std::exception& e) {
            // Serves both kinds of row: a refused input must give the listed text, and an accepted
            // one should never get here.
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

TEST(MarshalJson, ANumberReadAsTextIsTheStandardErrorNotAParseException) {
    const MarshalJson& registry = MarshalJson::instance();
    // Both string types are tried, since each has a converter of its own to get this wrong.
    for (const char* type : {"std::string", "std::wstring"}) {
        SCOPED_TRACE(type);
        try {
            registry.fromJson(Json::Value(5), type);
            // Reached only if the conversion went through. It records a failure without throwing,
            // so the handlers below do not see it.
            ADD_FAILURE() << "no exception";
        } catch (const ParseException&) {
            // This handler must stand before the one for std::runtime_error, which is a base of
            // ParseException and would catch it too.
            ADD_FAILURE() << "a parse exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), kNotText);
        }
    }
    // An object, unlike a number, is refused with the parse exception for strings.
    EXPECT_THROW(registry.fromJson(Json::Value(Json::objectValue), "std::string"), ParseToStringException);
    EXPECT_THROW(registry.fromJson(Json::Value("x"), "int"), ParseToIntException);
    EXPECT_THROW(registry.fromJson(Json::Value(-1), "unsigned short"), ParseToUIntException);
}

TEST(MarshalJson, NamesCreationAndDestruction) {
    const MarshalJson& registry = MarshalJson::instance();
    for (const char* type : kAllTypes) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(registry.isRegistered(type));
        // A JSON null gives no value at all instead of a zero one, and a null pointer is written
        // as JSON null, so absence survives in both directions.
        EXPECT_EQ(registry.fromJson(Json::Value(), type), nullptr);
        EXPECT_TRUE(registry.toJson(type, nullptr).isNull());
        void* zero = registry.create(type);
        ASSERT_NE(zero, nullptr);
        const Json::Value written = registry.toJson(type, zero);
        const std::string text = compact(written);
        // The zero forms, in this order: integers, floating types, bool, strings and vectors.
        EXPECT_TRUE(text == "0" || text == "0.0" || text == "false" || text == "\"\"" || text == "[]") << text;
        registry.destroy(type, zero);
    }
    EXPECT_FALSE(registry.isRegistered("Int"));
    EXPECT_FALSE(registry.isRegistered("std::vector<bool>"));
    EXPECT_FALSE(registry.isRegistered(""));
    // An empty name creates nothing and raises no error, whereas an unknown name such as "Int"
    // throws. For destroy and toJson the empty name is an error too, as the table below shows.
    EXPECT_EQ(registry.create(""), nullptr);
    // The cast must name the very type that was registered, since a void pointer carries no check
    // of its own.
    double* real = static_cast<double*>(registry.create("double"));
    EXPECT_EQ(*real, 0.0);
    registry.destroy("double", real);
    auto* vector = static_cast<std::vector<int>*>(registry.create("std::vector<int>"));
    EXPECT_TRUE(vector->empty());
    registry.destroy("std::vector<int>", vector);

    struct Refusal {
        std::function<void()> call;
        std::string text;
    };
    // A real address, so that the calls are refused for the type name and not for a null pointer.
    // None of them may free or change it.
    int dummy = 0;
    // The name is put between "( " and " )", so an empty one leaves two blanks in the text.
    const Refusal refusals[] = {
        {[&] { registry.destroy("", &dummy); }, kPrefix + "The type to be parsed is unknown. Type: (  )"},
        {[&] { registry.create("Int"); }, kPrefix + "The type to be parsed is unknown. Type: ( Int )"},
        {[&] { registry.toJson("", &dummy); }, kPrefix + "The type to be parsed is unknown. Type: (  )"},
        {[&] { registry.fromJson(Json::Value(1), "pair"); },
         kPrefix + "The type to be parsed is unknown. Type: ( pair )"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.text);
        try {
            r.call();
            // Without this line a call that quietly succeeds would pass the test.
            ADD_FAILURE() << "no exception";
        } catch (const UnknownTypeParseException& e) {
            EXPECT_EQ(std::string(e.what()), r.text);
        }
    }
}

TEST(MarshalJson, WritesEachTypeInItsJsonForm) {
    const MarshalJson& registry = MarshalJson::instance();
    // All bits set reads as -1 where char is signed, as expected below; the unsigned char with the
    // same bits gives 255.
    const char byte = static_cast<char>(0xFF);
    const unsigned char ubyte = 0xFF;
    // Above 2147483647, the largest int, so the JSON value has to be of the unsigned kind to hold
    // it.
    const unsigned int big = 4000000000u;
    // A quarter is exact in binary, so widening the float to double changes nothing and equality
    // can be tested.
    const float quarter = 0.25f;
    // One character of two UTF-8 bytes and one outside the basic plane, which takes four; the
    // expected text spells out all six bytes.
    const std::wstring wide = L"\u00e9\U0001F600";
    // The two ends of the signed range: 0x80 is -128 and 0x7F is 127.
    const std::vector<char> bytes{static_cast<char>(0x80), 0x7F};
    EXPECT_EQ(registry.toJson("char", &byte), Json::Value(-1));
    EXPECT_EQ(registry.toJson("unsigned char", &ubyte), Json::Value(255));
    EXPECT_EQ(registry.toJson("unsigned int", &big).type(), Json::uintValue);
    EXPECT_EQ(registry.toJson("unsigned int", &big).asUInt(), big);
    EXPECT_EQ(registry.toJson("float", &quarter), Json::Value(0.25));
    EXPECT_EQ(registry.toJson("std::wstring", &wide), Json::Value("\xc3\xa9\xf0\x9f\x98\x80"));
    const Json::Value array = registry.toJson("std::vector<char>", &bytes);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0], Json::Value(-128));
    EXPECT_EQ(array[1], Json::Value(127));
}

TEST(MarshalJson, CopiesHoldTheSameEntriesAndEveryThreadSharesTheRegistry) {
    // A copy must convert by itself, through construction here and through assignment below.
    MarshalJson copy(MarshalJson::instance());
    int value = 5;
    EXPECT_EQ(copy.toJson("int", &value), Json::Value(5));
    copy = MarshalJson::instance();
    EXPECT_TRUE(copy.isRegistered("std::vector<unsigned int>"));

    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes only to its own slot and needs no lock.
    std::vector<const MarshalJson*> seen(8);
    std::vector<int> sums(8);
    for (int t = 0; t < 8; ++t) {
        // The index is captured by value, because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, t] {
            JsonRPC::JsonRPCProtocolHandler handler;  // construction reaches the registry too
            const MarshalJson& registry = MarshalJson::instance();
            seen[t] = &registry;
            for (int i = 0; i < 500; ++i) {
                void* item = registry.fromJson(Json::Value(i), "int");
                // Each value is read back before it is freed, so a mix-up between threads would
                // show in the sum.
                sums[t] += *static_cast<int*>(item);
                registry.destroy("int", item);
            }
        });
    }
    // All threads must have ended before their results are read.
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(seen[t], &MarshalJson::instance());
        // The numbers 0 to 499 add up to 124750.
        EXPECT_EQ(sums[t], 499 * 500 / 2);
    }
}
