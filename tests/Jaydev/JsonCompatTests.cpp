/*
 * Pins what the JsonCompat functions accept, refuse and write, comparing them with literal texts.
 * Parsing and writing are tested together first, then refusals, then the exact number and text
 * format, and last the type checks and conversions that work on an already parsed value.
 * Conversions report failure by throwing HalvaneParseException, whereas parse returns false and
 * can fill an error string. The write test also switches the C locale, because neither direction
 * may depend on the decimal separator.
 */
#include "TestJson.h"

#include "DecimalCommaLocale.h"

#include <clocale>
#include <cstring>

using namespace JaydevTest;
using Common::JsonCompat::parse;
using Common::JsonCompat::write;

TEST(JsonCompat, ReadsAnyTopLevelValueAndDropsComments) {
    struct Case {
        const char* input;
        const char* written;
    };
    // Written objects come out in byte order of their keys, not in input order: "B" (0x42)
    // precedes "a" (0x61), so b, a, B is written as B, a, b.
    const Case cases[] = {
        {"{\"id\":1, // c\n\"result\":2}", "{\"id\":1,\"result\":2}"},
        {"/* before */ [1, /* inside */ 2]", "[1,2]"},
        {"5", "5"},
        {"\"text\"", "\"text\""},
        {"null", "null"},
        {" {\"b\":1,\"a\":2,\"B\":3} ", "{\"B\":3,\"a\":2,\"b\":1}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        Json::Value value;
        ASSERT_TRUE(parse(c.input, value));
        EXPECT_EQ(write(value), c.written);
    }
}

TEST(JsonCompat, RefusesWhatIsNotParsableWithoutThrowing) {
    // The nesting limit lies between these two: 999 levels must parse and 1001 must not. The
    // 200000 open brackets must also end in an ordinary refusal, where unbounded recursion could
    // exhaust the stack.
    const std::string deep = std::string(1001, '[') + std::string(1001, ']');
    const std::string shallow = std::string(999, '[') + std::string(999, ']');
    const std::string abyss = std::string(200000, '[');
    const char* texts[] = {"{", "", "{\"a\":}", "[1 2]", "'single'"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        // Starting from 7 instead of null exposes a parse that clears or half fills its output
        // before it fails.
        Json::Value value(7);
        std::string errors;
        EXPECT_FALSE(parse(t, value, &errors));
        EXPECT_FALSE(errors.empty());
        EXPECT_EQ(value, Json::Value(7)) << "a refused text leaves the value alone";
    }
    Json::Value value;
    std::string errors;
    EXPECT_FALSE(parse(deep, value, &errors));
    EXPECT_FALSE(errors.empty());
    EXPECT_FALSE(parse(abyss, value));
    EXPECT_TRUE(parse(shallow, value));
}

TEST(JsonCompat, WritesCompactTextWithSixteenDigitsAndUtf8) {
    Json::Value object(Json::objectValue);
    object["real"] = 0.1;
    // Widened to double, 0.1f is 0.10000000149011612 at 17 digits; sixteen digits end in 1161. The
    // same precision keeps 0.1 above from becoming 0.10000000000000001.
    object["float"] = static_cast<double>(0.1f);
    object["whole"] = 2.0;
    object["text"] = "Gr\xC3\xBCn \xE2\x98\x83";
    object["list"] = Json::Value(Json::arrayValue);
    object["list"].append(-1);
    object["list"].append(Json::Value(Json::UInt64(18446744073709551615ull)));
    const std::string expected =
        "{\"float\":0.1000000014901161,\"list\":[-1,18446744073709551615],\"real\":0.1,"
        "\"text\":\"Gr\xC3\xBCn \xE2\x98\x83\",\"whole\":2.0}";
    EXPECT_EQ(write(object), expected);

    PlyraTest::DecimalCommaLocale comma;
    ASSERT_TRUE(comma.active());
    char buffer[16];
    // Proves that the locale change really reaches the C library; otherwise the repeated write
    // below would pass without testing anything.
    std::snprintf(buffer, sizeof buffer, "%.1f", 0.5);
    ASSERT_STREQ(buffer, "0,5") << "the C library writes decimal commas now";
    EXPECT_EQ(write(object), expected);
    Json::Value read;
    ASSERT_TRUE(parse("[0.5,-1.25e2]", read));
    EXPECT_EQ(read[0].asDouble(), 0.5);
    EXPECT_EQ(read[1].asDouble(), -125.0);
}

TEST(JsonCompat, ChecksAndReadsAsTheOldLibraryDid) {
    using namespace Common::JsonCompat;
    // The reader keeps integers that fit 64 bits as integers, anything else as a real.
    EXPECT_TRUE(passesSignedInteger(json("9223372036854775807")));
    EXPECT_FALSE(passesSignedInteger(json("9223372036854775808")));
    // Reals are held to the 32-bit range although integers may use all 64 bits, so 2147483648.0
    // fails while the much larger integer above passes. The unsigned check does the same at
    // 4294967296.0.
    EXPECT_TRUE(passesSignedInteger(json("2147483647.0")));
    EXPECT_FALSE(passesSignedInteger(json("2147483648.0")));
    EXPECT_FALSE(passesSignedInteger(json("\"1\"")));
    EXPECT_FALSE(passesSignedInteger(json("null")));
    EXPECT_TRUE(passesUnsignedInteger(json("18446744073709551615")));
    EXPECT_FALSE(passesUnsignedInteger(json("-1")));
    EXPECT_FALSE(passesUnsignedInteger(json("4294967296.0")));
    // The check is looser than the conversion: 5 passes as text here, yet readText refuses it
    // below.
    EXPECT_TRUE(passesText(json("5")));
    EXPECT_FALSE(passesText(json("[]")));

    // Reals are cut towards zero, so -3.7 gives -3 and not -4.
    EXPECT_EQ(readInt64(json("-3.7")), -3);
    EXPECT_EQ(readInt64(json("true")), 1);
    EXPECT_EQ(readUInt64(json("18446744073709551615")), 18446744073709551615ull);
    EXPECT_EQ(readText(json("false")), "false");
    EXPECT_EQ(readText(json("null")), "");
    // Written as a subtraction because 2147483648 does not fit an int, so a plain negative literal
    // would have a wider type.
    EXPECT_EQ(readInt32(json("-2147483648")), -2147483647 - 1);
    struct Refusal {
        const char* input;
        const char* message;
        bool asText;
    };
    // The first two inputs lie one step beyond each end of the int range. Reading must throw there
    // instead of wrapping round.
    const Refusal refusals[] = {
        {"2147483648", kOutOfIntRange, false},           {"-2147483649", kOutOfIntRange, false},
        {"18446744073709551615", kOutOfIntRange, false}, {"5", kNotConvertibleToString, true},
        {"1.5", kNotConvertibleToString, true},          {"[\"a\"]", kNotConvertibleToString, true},
        {"{}", kNotConvertibleToString, true},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.input);
        try {
            if (r.asText)
                readText(json(r.input));
            else
                readInt32(json(r.input));
            ADD_FAILURE() << "read " << r.input;
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(messageOf(e), r.message);
        }
    }
    // A null value has no members; asking an array for one is no error.
    EXPECT_FALSE(hasMember(json("[1]"), "a"));
    EXPECT_TRUE(member(json("[1]"), "a").isNull());
    // Null counts as both an empty object and an empty array, but an empty array does not count as
    // an object.
    EXPECT_TRUE(isObjectOrNull(json("null")));
    EXPECT_TRUE(isArrayOrNull(json("null")));
    EXPECT_FALSE(isObjectOrNull(json("[]")));
}
