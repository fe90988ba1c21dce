/*
 * Checks the conversion between numbers and text where a mistake is easily overlooked: exact float
 * round trips, refused tokens, whole numbers, token splitting and the locale of streams. Two tests
 * first make a decimal-comma locale active, since under the plain C locale they would pass even if
 * the code followed the process locale.
 */
#include "Common/Numbers.h"
#include "Common/Tokens.h"

#include "DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

using namespace Common;

namespace {

struct FloatCase {
    const char* name;
    float value;
    const char* text;  // the exact text, or null where only the round trip matters
};

}  // namespace

TEST(NumberTokens, FloatsRoundTripExactlyUnderADecimalCommaLocale) {
    PlyraTest::DecimalCommaLocale locale;
    ASSERT_TRUE(locale.active());
    // Confirms that the C library really uses the comma now, so the points expected below are the
    // formatter's own doing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const FloatCase cases[] = {
        {"zero", 0.0f, "0"},
        {"negative zero", -0.0f, "-0"},
        {"one tenth", 0.1f, "0.1"},
        {"960", 960.0f, "960"},
        {"1907.5", 1907.5f, "1907.5"},
        {"a million", 1e6f, "1e+06"},
        {"small", 1.5e-5f, "1.5e-05"},
        {"largest", std::numeric_limits<float>::max(), nullptr},
        {"smallest denormal", std::numeric_limits<float>::denorm_min(), nullptr},
        {"a third", 1.0f / 3.0f, nullptr},
        {"infinity", std::numeric_limits<float>::infinity(), "inf"},
        {"minus infinity", -std::numeric_limits<float>::infinity(), "-inf"},
        {"nan", std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = formatFloat(c.value);
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
        // No case has this value, so a parser that reports success without storing anything is
        // noticed.
        float back = 12345.0f;
        // Widening character by character is enough because the text of a float is plain ASCII.
        ASSERT_TRUE(parseFloatToken(std::wstring(text.begin(), text.end()), back)) << text;
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(back));
        } else {
            // Comparing bytes tells -0 from 0, which == would call equal. NaN takes the other
            // branch because its bit pattern may vary.
            EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << text;
        }
    }
}

TEST(NumberTokens, RefusesTokensThatAreNotWholeFloats) {
    // 1e50 is well formed but beyond the largest float, about 3.4e38. The last token is a
    // superscript one, which must not count as a digit.
    const wchar_t* bad[] = {L"", L"abc", L"1,5", L"1.5x", L"+", L"1e", L"1e50", L"1.5 ", L"\u00b9"};
    for (const wchar_t* token : bad) {
        float value = 7.0f;
        EXPECT_FALSE(parseFloatToken(token, value)) << std::wstring(token).size();
        // A refused token leaves the caller's variable as it was.
        EXPECT_EQ(value, 7.0f);
    }
}

TEST(NumberTokens, ReadsWholeNumbers) {
    struct Case {
        const wchar_t* text;
        WholeNumber result;
        int value;
    };
    // Blanks and line ends around the number are accepted, a plus sign is not. 99999999999 has the
    // right form but exceeds an int, so it is told apart from text that is no whole number.
    const Case cases[] = {
        {L"1920", WholeNumber::Ok, 1920},    {L" -3\t", WholeNumber::Ok, -3},
        {L"\n7\r\n", WholeNumber::Ok, 7},    {L"", WholeNumber::NotWhole, 0},
        {L"-", WholeNumber::NotWhole, 0},    {L"12.5", WholeNumber::NotWhole, 0},
        {L"0x10", WholeNumber::NotWhole, 0}, {L"1 2", WholeNumber::NotWhole, 0},
        {L"+4", WholeNumber::NotWhole, 0},   {L"99999999999", WholeNumber::OutOfRange, 0},
    };
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_EQ(parseWholeNumber(c.text, value), c.result) << std::wstring(c.text).size();
        if (c.result == WholeNumber::Ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(NumberTokens, SplitsTokensAtRunsOfBlanks) {
    const auto tokens = splitTokens(L"\n\t 1 2\r\n\t-3.5  uid:1 \n");
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0], L"1");
    EXPECT_EQ(tokens[2], L"-3.5");
    EXPECT_EQ(tokens[3], L"uid:1");
    // Separators alone give no tokens, not one empty token.
    EXPECT_TRUE(splitTokens(L" \t\r\n").empty());
}

TEST(NumberTokens, CLocaleScopeWritesAndReadsWithAPointAndRestoresTheStreamLocale) {
    PlyraTest::DecimalCommaLocale locale;  // compiles the locale and points the C library at it
    ASSERT_TRUE(locale.active());
    std::stringstream stream;
    // The locale can be found by this name only while the object above keeps it available.
    stream.imbue(std::locale("de_DE.UTF-8"));
    stream << 0.5 << ' ';
    {
        // The scope ends with the inner braces, so 3.5 is written with the comma again.
        const CLocaleScope classic(stream);
        stream << 1.5 << ' ';
        double read = 0.0;
        std::istringstream in("2.25");
        const CLocaleScope classicIn(in);
        in >> read;
        EXPECT_EQ(read, 2.25);
    }
    stream << 3.5;
    EXPECT_EQ(stream.str(), "0,5 1.5 3,5");
}
