/*
 * Checks the registry that converts between JSON and C++ values chosen by a type name held in a
 * string. fromJson and create return an untyped pointer that the caller owns and must give back to
 * destroy under a key of the same type; toJson only reads the value. A large table fixes the
 * result or refusal text for each input, and further tests cover defaults, unknown keys, replaced
 * entries, threads and copies. The tests share the process-wide instance, so a key registered by
 * one test is still there for those that run later.
 */
#include "DeviceManager/Jaydev/MarshalJson.h"
#include "DeviceManager/Jaydev/MarshalTypes.h"

#include "TestJson.h"

#include "DecimalCommaLocale.h"

#include "Common/Point.h"
#include "Devices/PointOfView.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace JaydevTest;
using Jaydev::MarshalJson;

namespace {

const Jaydev::JTypeOptions kNoOptions;

// The converters the tests register: the registry borrows them for the life of the process,
// and one converter may serve many keys.
Jaydev::JTypeInteger<int> intConverter;
Jaydev::JTypeInteger<std::int64_t> int64Converter;
Jaydev::JTypeString stringConverter;

// A value read by the registry and freed under its key when the test is done with it.
struct Owned {
    // Chooses the deleter, so it must name the type the value was made as, even if the entry it
    // was made under is replaced later.
    std::string key;
    // Null when the JSON gave no value; the destructor then leaves the registry alone.
    void* value;
    // Frees the value on each way out of the scope, also when a later toJson throws. One holder
    // stands for one value, so it is kept as a local and not copied.
    ~Owned() {
        if (value)
            MarshalJson::instance().destroy(key, value);
    }
};

// fromJson then toJson of the same key, written as text.
std::string roundTrip(const std::string& key, const std::string& input) {
    MarshalJson& registry = MarshalJson::instance();
    // If the input is refused, fromJson throws before the holder exists, and there is nothing to
    // free.
    Owned owned{key, registry.fromJson(json(input), key)};
    if (!owned.value)
        return "<no value>";
    return text(registry.toJson(key, owned.value, kNoOptions));
}

// One input for one key. A refused row keeps the expected exception text in result, so result has
// two meanings and refused tells which one applies.
struct ConversionCase {
    const char* key;
    const char* input;
    const char* result;  // the value written back, or the refusal text
    bool refused;
};

// An integer literal too large for its key keeps its low bits: 255 as char gives -1, and
// 4294967297 as int gives 1. A real is cut towards zero, -3.7 giving -3, but has to lie in the int
// range first, so 2147483648.0 is refused even for long long. Booleans count as 1 and 0; strings
// and arrays are refused.
const char kInteger[] = "JSON Value could not be converted to an integer";
// Negative numbers are refused, even -0.5, which would be cut to 0. Literals that are too large
// wrap, 300 giving 44 as unsigned char (300 - 256), while the real 4294967296.0 is one past the
// limit and refused.
const char kUnsigned[] = "JSON Value could not be converted to an unsigned integer";
// Booleans are accepted as 1.0 and 0.0, but a number inside a string is not.
const char kReal[] = "JSON Value could not be converted to a real number";
// A number is true unless it is zero, so 0.5 gives true; the string "true" is refused.
const char kBool[] = "JSON Value could not be converted to a boolean";
// Used for arrays, objects and a null inside a vector. A boolean is accepted and becomes the text
// "true" or "false".
const char kString[] = "JSON Value could not be converted to a string";
// Used when the JSON is no array at all. A bad element is refused with the text of its own type
// instead, so [1,"a"] for a vector of int gives the integer message.
const char kVector[] = "JSON Value could not be converted to a vector";
// Both x and y must be present and be numbers; a further member such as z is ignored, and -2.9 is
// cut to -2.
const char kPoint2I[] = "JSON value is not a Point2I";
// Point3F and PointOfView refuse with this text too. The points need all three coordinates,
// whereas PointOfView fills missing or null members with 0 and refuses only non-objects and
// members of the wrong kind.
const char kPoint3D[] = "JSON value is not a Point3D";
// Shared by TestPatternItem, WarpItem and BlendItem, which need both first and second.
const char kPair[] = "JSON value is not a std::pair<int, wstring>";
// A number where a string is wanted gives this text, not kString.
const char kNotText[] = "Type is not convertible to string";
// Integer members inside an object do not wrap: 2147483648 as the first of a BlendItem is refused,
// while the plain key "long" turns the same number into -2147483648.
const char kOutOfRange[] = "unsigned integer out of signed int range";

const ConversionCase kConversions[] = {
    {"char", "255", "-1", false},
    {"char", "-129", "127", false},
    {"wchar_t", "65535", "65535", false},
    {"wchar_t", "65536", "0", false},
    {"short", "-32769", "32767", false},
    {"int", "-3.7", "-3", false},
    {"int", "true", "1", false},
    {"int", "false", "0", false},
    {"int", "4294967297", "1", false},
    {"int", "2147483648.0", kInteger, true},
    {"int", "\"1\"", kInteger, true},
    {"int", "[1]", kInteger, true},
    {"signed int", "-7", "-7", false},
    {"long", "2147483648", "-2147483648", false},
    {"long long", "2147483648", "2147483648", false},
    {"long long", "2147483648.0", kInteger, true},
    {"long long", "9223372036854775807", "9223372036854775807", false},
    {"long long", "-9223372036854775808", "-9223372036854775808", false},
    {"long long", "9223372036854775808", kInteger, true},
    {"TestPatternInterface::TestPatternColour", "7", "7", false},
    {"unsigned char", "300", "44", false},
    {"unsigned char", "255.9", "255", false},
    {"unsigned short", "65537", "1", false},
    {"unsigned int", "-1", kUnsigned, true},
    {"unsigned int", "4294967295.0", "4294967295", false},
    {"unsigned int", "4294967296.0", kUnsigned, true},
    {"uint", "true", "1", false},
    {"unsigned long long", "18446744073709551615", "18446744073709551615", false},
    {"unsigned long long", "-0.5", kUnsigned, true},
    {"float", "0.1", "0.1000000014901161", false},
    {"float", "\"0.1\"", kReal, true},
    {"double", "0.1", "0.1", false},
    {"double", "-2", "-2.0", false},
    {"double", "true", "1.0", false},
    {"double", "18446744073709551615", "1.844674407370955e+19", false},
    {"double", "{}", kReal, true},
    {"bool", "0.5", "true", false},
    {"bool", "0", "false", false},
    {"bool", "\"true\"", kBool, true},
    {"std::string", "true", "\"true\"", false},
    {"std::string", "\"a\\u0000b\"", "\"a\\u0000b\"", false},
    {"std::string", "5", kNotText, true},
    {"std::string", "[\"a\"]", kString, true},
    {"std::wstring", "\"Gr\xC3\xBCn \xF0\x9D\x84\x9E\"", "\"Gr\xC3\xBCn \xF0\x9D\x84\x9E\"", false},
    {"std::wstring", "1.5", kNotText, true},
    {"std::wstring", "{}", kString, true},
    {"std::vector<int>", "[]", "[]", false},
    {"std::vector<int>", "[1,-2.5,true]", "[1,-2,1]", false},
    {"std::vector<int>", "[1,\"a\"]", kInteger, true},
    {"std::vector<int>", "[1,null]", kInteger, true},
    {"std::vector<int>", "{}", kVector, true},
    {"std::vector<int>", "5", kVector, true},
    {"std::vector<char>", "[200]", "[-56]", false},
    {"std::vector<long>", "[4294967295]", "[-1]", false},
    {"std::vector<unsigned char>", "[256,null]", kUnsigned, true},
    {"std::vector<float>", "[0.1,null]", kReal, true},
    {"std::vector<double>", "[0.25,1]", "[0.25,1.0]", false},
    {"std::vector<std::string>", "[\"a\",false]", "[\"a\",\"false\"]", false},
    {"std::vector<std::string>", "[\"a\",null]", kString, true},
    {"std::vector<std::wstring>", "[\"\xE2\x98\x83\"]", "[\"\xE2\x98\x83\"]", false},
    {"Point2I", "{\"x\":1,\"y\":-2.9,\"z\":5}", "{\"x\":1,\"y\":-2}", false},
    {"Point2I", "{\"x\":4294967296,\"y\":0}", kOutOfRange, true},
    {"Point2I", "{\"x\":1}", kPoint2I, true},
    {"Point2I", "{\"x\":1,\"y\":\"2\"}", kPoint2I, true},
    {"Point2I", "[1,2]", kPoint2I, true},
    {"Point3D", "{\"x\":1,\"y\":0.5,\"z\":true}", "{\"x\":1.0,\"y\":0.5,\"z\":1.0}", false},
    {"Point3D", "{\"x\":1,\"y\":2}", kPoint3D, true},
    {"Point3F", "{\"x\":0.1,\"y\":2,\"z\":-1}", "{\"x\":0.1000000014901161,\"y\":2.0,\"z\":-1.0}", false},
    {"Point3F", "{\"x\":1,\"y\":2}", kPoint3D, true},
    {"std::vector<Point2I>", "[{\"x\":1,\"y\":2},null]", kPoint2I, true},
    {"std::vector<Point3D>", "[{\"x\":1,\"y\":2,\"z\":3}]", "[{\"x\":1.0,\"y\":2.0,\"z\":3.0}]", false},
    {"std::vector<Point3F>", "[{\"x\":1,\"y\":2}]", kPoint3D, true},
    {"PointOfView", "{\"x\":1}",
     "{\"bottom\":0.0,\"left\":0.0,\"pitch\":0.0,\"right\":0.0,\"roll\":0.0,\"top\":0.0,\"x\":1.0,\"y\":0.0,"
     "\"yaw\":0.0,\"z\":0.0}",
     false},
    {"PointOfView", "{\"yaw\":90,\"top\":null,\"other\":\"x\"}",
     "{\"bottom\":0.0,\"left\":0.0,\"pitch\":0.0,\"right\":0.0,\"roll\":0.0,\"top\":0.0,\"x\":0.0,\"y\":0.0,"
     "\"yaw\":90.0,\"z\":0.0}",
     false},
    {"PointOfView", "[1]", kPoint3D, true},
    {"PointOfView", "{\"x\":\"1\"}", kPoint3D, true},
    {"TestPatternItem", "{\"first\":3,\"second\":\"Gr\xC3\xBCn \xE2\x98\x83\"}",
     "{\"first\":3,\"second\":\"Gr\xC3\xBCn \xE2\x98\x83\"}", false},
    {"WarpItem", "{\"first\":true,\"second\":false}", "{\"first\":1,\"second\":\"false\"}", false},
    {"BlendItem", "{\"first\":1,\"second\":2}", kNotText, true},
    {"BlendItem", "{\"first\":2147483648,\"second\":\"a\"}", kOutOfRange, true},
    {"BlendItem", "{\"first\":1}", kPair, true},
    {"std::vector<TestPatternItem>", "[{\"first\":1,\"second\":\"a\"},{\"first\":2,\"second\":\"b\"}]",
     "[{\"first\":1,\"second\":\"a\"},{\"first\":2,\"second\":\"b\"}]", false},
    {"std::vector<BlendItem>", "[null]", kPair, true},
    {"Json::Value", "{\"b\":[1,{\"c\":null}],\"a\":0.5}", "{\"a\":0.5,\"b\":[1,{\"c\":null}]}", false},
};

// Walks the whole table without stopping at a failed row, so one run shows every difference. Only
// HalvaneParseException counts as a refusal; another exception ends the test. It is a plain
// function so that it can run under more than one locale.
void checkConversions() {
    for (const auto& c : kConversions) {
        SCOPED_TRACE(std::string(c.key) + " " + c.input);
        try {
            const std::string written = roundTrip(c.key, c.input);
            // Reaching this point means the input was accepted. For a row that should be refused,
            // the value read is printed to help find the reason.
            EXPECT_FALSE(c.refused) << "read as " << written;
            if (!c.refused) {
                EXPECT_EQ(written, c.result);
            }
        } catch (const HalvaneParseException& e) {
            // A refusal where a value was expected fails here and shows its text.
            EXPECT_TRUE(c.refused) << messageOf(e);
            EXPECT_EQ(messageOf(e), c.result);
        }
    }
}

}  // namespace

TEST(MarshalJson, ConvertsEveryKeyWithItsChecksAndTexts) {
    checkConversions();
}

TEST(MarshalJson, ConvertsTheSameUnderADecimalCommaLocale) {
    PlyraTest::DecimalCommaLocale comma;
    // Without a comma as the decimal sign in force, the run would only repeat the previous test
    // and prove nothing. With it, a conversion that followed the locale would write 0,1 for 0.1.
    ASSERT_TRUE(comma.active());
    checkConversions();
}

TEST(MarshalJson, RealsBeyondTheFloatRangeReadAsInfinity) {
    for (const char* input : {"1e300", "-1e300"}) {
        SCOPED_TRACE(input);
        Owned owned{"float", MarshalJson::instance().fromJson(json(input), "float")};
        ASSERT_NE(owned.value, nullptr);
        // Looks at the stored float itself, not at the text written for it. 1e300 is a valid
        // double but lies far above the largest float, about 3.4e38.
        const float value = *static_cast<float*>(owned.value);
        EXPECT_TRUE(std::isinf(value));
        // The sign must survive: the input that starts with a minus has to give negative infinity.
        EXPECT_EQ(value < 0, input[0] == '-');
    }
}

TEST(MarshalJson, RefusalsCarryTheirSourceLocation) {
    try {
        MarshalJson::instance().fromJson(json("\"x\""), "int");
        FAIL() << "read";
    } catch (const HalvaneParseException& e) {
        // Only the presence of a location is checked, so the throwing code may move without
        // breaking the test.
        EXPECT_NE(e.line, -1);
        EXPECT_FALSE(e.file.empty());
    }
}

// Creates one value per key and compares its written form, so a member left uninitialised by
// create would show up as a wrong number.
TEST(MarshalJson, RegistersAllItsKeysWithValueInitialisedDefaults) {
    struct Default {
        const char* key;
        const char* written;
    };
    const char* origin3 = "{\"x\":0.0,\"y\":0.0,\"z\":0.0}";
    const Default defaults[] = {
        {"char", "0"},
        {"wchar_t", "0"},
        {"short", "0"},
        {"int", "0"},
        {"signed int", "0"},
        {"long", "0"},
        {"long long", "0"},
        {"TestPatternInterface::TestPatternColour", "0"},
        {"unsigned char", "0"},
        {"unsigned short", "0"},
        {"unsigned int", "0"},
        {"uint", "0"},
        {"unsigned long long", "0"},
        {"float", "0.0"},
        {"double", "0.0"},
        {"bool", "false"},
        {"std::string", "\"\""},
        {"std::wstring", "\"\""},
        {"std::vector<char>", "[]"},
        {"std::vector<short>", "[]"},
        {"std::vector<int>", "[]"},
        {"std::vector<long>", "[]"},
        {"std::vector<long long>", "[]"},
        {"std::vector<unsigned char>", "[]"},
        {"std::vector<unsigned short>", "[]"},
        {"std::vector<unsigned int>", "[]"},
        {"std::vector<unsigned long long>", "[]"},
        {"std::vector<float>", "[]"},
        {"std::vector<double>", "[]"},
        {"std::vector<std::string>", "[]"},
        {"std::vector<std::wstring>", "[]"},
        {"Point2I", "{\"x\":0,\"y\":0}"},
        {"Point3D", origin3},
        {"Point3F", origin3},
        {"std::vector<Point2I>", "[]"},
        {"std::vector<Point3D>", "[]"},
        {"std::vector<Point3F>", "[]"},
        {"TestPatternItem", "{\"first\":0,\"second\":\"\"}"},
        {"WarpItem", "{\"first\":0,\"second\":\"\"}"},
        {"BlendItem", "{\"first\":0,\"second\":\"\"}"},
        {"std::vector<TestPatternItem>", "[]"},
        {"std::vector<WarpItem>", "[]"},
        {"std::vector<BlendItem>", "[]"},
        {"PointOfView",
         "{\"bottom\":0.0,\"left\":0.0,\"pitch\":0.0,\"right\":0.0,\"roll\":0.0,\"top\":0.0,\"x\":0.0,\"y\":0.0,"
         "\"yaw\":0.0,\"z\":0.0}"},
        {"GrayscaleImage", "{\"compression\":\"RLE\",\"h\":0,\"raster\":\"\",\"v\":0}"},
        {"RGBImage", "{\"h\":0,\"raster\":\"\",\"v\":0}"},
        {"Json::Value", "null"},
    };
    // Guards the table itself: a row lost in an edit would otherwise silently leave its key
    // unchecked. When a row is added, this count has to follow.
    ASSERT_EQ(std::size(defaults), 47u);
    MarshalJson& registry = MarshalJson::instance();
    for (const auto& d : defaults) {
        SCOPED_TRACE(d.key);
        // Stops at the first missing key, because create would throw for it.
        ASSERT_TRUE(registry.isRegistered(d.key));
        Owned owned{d.key, registry.create(d.key)};
        ASSERT_NE(owned.value, nullptr);
        EXPECT_EQ(text(registry.toJson(d.key, owned.value, kNoOptions)), d.written);
        // JSON null gives no value, except for a JSON value, which then holds null.
        Owned fromNull{d.key, registry.fromJson(Json::Value(), d.key)};
        // A null is itself a valid Json::Value, so this key returns an object that holds it; for
        // the other keys a null pointer says that there was no value.
        if (std::string(d.key) == "Json::Value") {
            ASSERT_NE(fromNull.value, nullptr);
            EXPECT_TRUE(static_cast<Json::Value*>(fromNull.value)->isNull());
        } else {
            EXPECT_EQ(fromNull.value, nullptr);
        }
    }
    // Keys are compared exactly, so a capital letter or a trailing blank makes a different,
    // unknown key.
    EXPECT_FALSE(registry.isRegistered("Int"));
    EXPECT_FALSE(registry.isRegistered("int "));
}

TEST(MarshalJson, ScalarConvertersWriteNullForNoValue) {
    for (const char* key : {"int", "unsigned char", "float", "bool", "std::string", "std::wstring"}) {
        SCOPED_TRACE(key);
        // A null pointer is accepted by these converters and written as JSON null, the counterpart
        // of fromJson returning no object for null.
        EXPECT_TRUE(MarshalJson::instance().toJson(key, nullptr, kNoOptions).isNull());
    }
}

TEST(MarshalJson, UnknownKeysFailAlikeAndStayUnregistered) {
    MarshalJson& registry = MarshalJson::instance();
    const std::string key = "NoSuchType";
    // std::bad_function_call is what an empty std::function throws when called, and the four
    // operations all fail with it for a key that has no entry.
    EXPECT_THROW(registry.create(key), std::bad_function_call);
    EXPECT_THROW(registry.toJson(key, nullptr, kNoOptions), std::bad_function_call);
    EXPECT_THROW(registry.fromJson(Json::Value(1), key), std::bad_function_call);
    int value = 0;
    EXPECT_THROW(registry.destroy(key, &value), std::bad_function_call);
    // The failed calls above must not leave an entry behind, as a lookup that inserts on a miss
    // would.
    EXPECT_FALSE(registry.isRegistered(key));
    EXPECT_EQ(registry.create(""), nullptr);
    // The explicit length keeps the letters after the NUL in the key. Such a key gives no value
    // and does not throw, unlike the unknown name above.
    EXPECT_EQ(registry.create(std::string("\0int", 4)), nullptr);
    registry.destroy("", &value);  // nothing happens to a value it was not given
    EXPECT_EQ(value, 0);
}

TEST(MarshalJson, RegistrationEntersAndReplacesEntries) {
    MarshalJson& registry = MarshalJson::instance();
    // This overload needs only the type: the registry supplies creation and deletion of a
    // value-initialised T itself.
    registry.registerType<std::int64_t>(&int64Converter, "Test.Counter");
    // made and read hold integers, but Test.Counter gets a string deleter further down. That is
    // why their keys are changed before the holders are destroyed at the end.
    Owned made{"Test.Counter", registry.create("Test.Counter")};
    EXPECT_EQ(*static_cast<std::int64_t*>(made.value), 0);
    // 2 to the power of 40 does not fit into 32 bits, so a converter that narrowed the value would
    // be noticed.
    Owned read{"Test.Counter", registry.fromJson(Json::Value(Json::Int64(1) << 40), "Test.Counter")};
    EXPECT_EQ(*static_cast<std::int64_t*>(read.value), std::int64_t(1) << 40);

    int created = 0;
    // Registering an existing key replaces its converter, factory and deleter together. All three
    // have to agree on std::string, since the registry sees only a void pointer.
    registry.registerType(
        &stringConverter, "Test.Counter",
        [&created] {
            ++created;
            return static_cast<void*>(new std::string("made"));
        },
        [](void* v) { delete static_cast<std::string*>(v); });
    Owned replaced{"Test.Counter", registry.create("Test.Counter")};
    EXPECT_EQ(*static_cast<std::string*>(replaced.value), "made");
    // The supplied factory ran once, for the single create, and not during registration.
    EXPECT_EQ(created, 1);
    EXPECT_EQ(text(registry.toJson("Test.Counter", replaced.value, kNoOptions)), "\"made\"");
    // Values made before the replacement are still freed correctly by their holders' keys.
    made.key = "long long";
    read.key = "long long";
}

// Adds keys from eight threads while four others keep converting, to show that lookups stay
// correct while the table grows.
TEST(MarshalJson, RegistersFromManyThreadsWhileOthersConvert) {
    MarshalJson& registry = MarshalJson::instance();
    constexpr int kRegistrars = 8;
    constexpr int kKeysEach = 200;
    std::atomic<bool> done{false};
    std::atomic<int> conversions{0};
    std::vector<std::thread> converters;
    for (int t = 0; t < 4; ++t) {
        converters.emplace_back([&] {
            const Json::Value points = json("[{\"x\":1,\"y\":2,\"z\":3},{\"x\":4,\"y\":5,\"z\":6}]");
            while (!done.load()) {
                Owned owned{"std::vector<Point3D>", registry.fromJson(points, "std::vector<Point3D>")};
                const auto& v = *static_cast<std::vector<Point<double, 3>>*>(owned.value);
                // The second point was read from z 6, so a torn or misdirected conversion shows up
                // as a wrong size or coordinate.
                if (v.size() != 2 || v[1].z != 6.0)
                    ADD_FAILURE() << "a conversion changed while keys were registered";
                const int value = 42;
                if (registry.toJson("int", &value, kNoOptions) != Json::Value(42))
                    ADD_FAILURE() << "int";
                // The answer depends on timing and is ignored; the call is there to look up a key
                // just while another thread may be adding it.
                registry.isRegistered("Stress.0.0");
                conversions.fetch_add(1);
            }
        });
    }
    std::vector<std::thread> registrars;
    for (int t = 0; t < kRegistrars; ++t) {
        // The thread number is captured by value because the loop goes on changing t while the
        // threads run.
        registrars.emplace_back([&registry, t] {
            for (int i = 0; i < kKeysEach; ++i) {
                // Thread and index make the key unique, for example "Stress.3.17", so no other
                // thread can register it between the check and the registration.
                const std::string key = "Stress." + std::to_string(t) + "." + std::to_string(i);
                if (!registry.isRegistered(key))
                    registry.registerType<int>(&intConverter, key);
                // The same shared key from every thread: one of them wins, each is whole.
                registry.registerType<int>(&intConverter, "Stress.Shared");
                // A thread must be able to use its key as soon as registerType returns, even while
                // others are still adding theirs.
                Owned owned{key, registry.fromJson(Json::Value(i), key)};
                if (*static_cast<int*>(owned.value) != i)
                    ADD_FAILURE() << key;
            }
        });
    }
    for (auto& r : registrars)
        r.join();
    // Set only after the registrars have finished, so the converters keep running for the whole
    // time keys are added. Set later than the joins below, it would never end their loops.
    done = true;
    for (auto& c : converters)
        c.join();
    EXPECT_GT(conversions.load(), 0);
    // All 1600 keys, 8 threads times 200, must have survived; one overwritten by a concurrent
    // insertion would be missing.
    for (int t = 0; t < kRegistrars; ++t)
        for (int i = 0; i < kKeysEach; ++i)
            ASSERT_TRUE(registry.isRegistered("Stress." + std::to_string(t) + "." + std::to_string(i)));
    // Eight threads registered this key over and over, and whichever came last must have left a
    // usable entry.
    Owned shared{"Stress.Shared", registry.fromJson(Json::Value(-5), "Stress.Shared")};
    EXPECT_EQ(*static_cast<int*>(shared.value), -5);
}

TEST(MarshalJson, CopiesShareTheConverters) {
    // The copy has its own table of entries, while the converters behind them are the same
    // objects.
    MarshalJson copy(MarshalJson::instance());
    EXPECT_TRUE(copy.isRegistered("Point3F"));
    const Point<float, 3> p(0.5f, 1.5f, -2.0f);
    EXPECT_EQ(text(copy.toJson("Point3F", &p, kNoOptions)), "{\"x\":0.5,\"y\":1.5,\"z\":-2.0}");
    // Changes the copy's table alone; the shared instance must not learn the key.
    copy.registerType<int>(&intConverter, "Only.In.Copy");
    EXPECT_TRUE(copy.isRegistered("Only.In.Copy"));
    EXPECT_FALSE(MarshalJson::instance().isRegistered("Only.In.Copy"));
    // Assignment replaces the whole table and does not merge, so the key added to the copy
    // disappears while the built-in ones are there again.
    copy = MarshalJson::instance();
    EXPECT_FALSE(copy.isRegistered("Only.In.Copy"));
    EXPECT_TRUE(copy.isRegistered("RGBImage"));
}
