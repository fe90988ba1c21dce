/*
 * Compares the formatter with the C library's printf, and with fixed texts where the two differ or
 * printf has no counterpart. Tables of patterns and values go through expectAsPrintf, and single
 * cases cover wide text, long text and patterns that must raise. The last test switches the
 * process to a locale with a decimal comma and expects the formatter, the number helpers and the
 * wide stream to keep writing and reading a point.
 */
#include "Common/Format.h"
#include "Common/HalvaneException.h"
#include "Common/Numbers.h"

#include "DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

using Common::formatString;

namespace {

/// Each case's pattern and value give what the C library's printf gives in the C locale.
template <class Cases>
void expectAsPrintf(const Cases& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        char expected[128];
        // snprintf follows the process locale, so this comparison holds only while no
        // decimal-comma locale is active. The longest result, 1e20 under %f, takes 28 characters
        // and fits the buffer.
        std::snprintf(expected, sizeof expected, c.pattern, c.value);
        EXPECT_EQ(formatString(c.pattern, c.value), expected);
    }
}

}  // namespace

TEST(FormatWString, InsertsWideTextsIntegersAndDecimals) {
    EXPECT_EQ(formatWString(L"%s|%d|%f", L"a", 7, 1.5), L"a|7|1.500000");
    // The narrow string is read as UTF-8: the two bytes C3 A9 become the one character U+00E9.
    EXPECT_EQ(formatWString(L"%s-%s", std::wstring(L"w"), std::string("n\xc3\xa9")), L"w-n\u00e9");
    EXPECT_EQ(formatWString(L"<Configuration Name=\"%s\" WarpLocation=\"%d\">", L"Main", 3),
              L"<Configuration Name=\"Main\" WarpLocation=\"3\">");
    EXPECT_EQ(formatWString(L"100%%"), L"100%");
}

// The numeric conversions must read exactly as the C library's printf in the C locale.
TEST(FormatWString, NumbersMatchPrintfInTheCLocale) {
    struct Case {
        const char* pattern;
        double value;
    };
    // Several values sit on printf's edges. %g turns to an exponent at 1e6 but not at 100000, and
    // below 0.0001 but not at it; %.0f of 2.5 is a tie and rounds to the even 2.
    const Case doubles[] = {
        {"%f", 0.0},         {"%f", -2.5},        {"%.15e", 2.0},
        {"%.15e", -1e-300},  {"%5.3f", 3.14159},  {"%g", 114.59155902616465},
        {"%g", 1e6},         {"%g", 1e-5},        {"%g", 0.0001},
        {"%g", 123456789.0}, {"%.3g", 0.0012345}, {"%+.2f", 1.0},
        {"% f", 1.0},        {"%010.2f", -3.5},   {"%-8.1f|", 2.25},
        {"%e", 12345.678},   {"%E", 1.5},         {"%G", 1e-10},
        {"%.0f", 2.5},       {"%#.0f", 2.0},      {"%#g", 1.0},
        {"%.0e", 15.0},      {"%f", 1e20},        {"%g", 100000.0},
    };
    expectAsPrintf(doubles);
    struct IntCase {
        const char* pattern;
        long long value;
    };
    const IntCase ints[] = {
        {"%d", 0},  {"%d", -42}, {"%5d", 42}, {"%-5d|", 42},  {"%05d", -42},
        {"%+d", 5}, {"%.3d", 7}, {"%x", 255}, {"%X", 255},    {"%#x", 255},
        {"%o", 8},  {"%#o", 8},  {"%02u", 7}, {"%04u", 2026}, {"%lld", -9000000000LL},
    };
    expectAsPrintf(ints);
    EXPECT_EQ(formatString("%u", -1), "4294967295");
    // The width of the argument's own type counts, giving four digits. printf would widen the
    // short to int and write ffffffff, so this case is not in the table.
    EXPECT_EQ(formatString("%x", static_cast<short>(-1)), "ffff");
    EXPECT_EQ(formatString("%f %F", std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()),
              "inf -INF");
    EXPECT_EQ(formatString("%.3s|%5s|%-3s|", "abcdef", "ab", "x"), "abc|   ab|x  |");
    EXPECT_EQ(formatString("%c%c", 'o', L'k'), "ok");
    // Each star takes an argument ahead of the value: width 4 for 7, then precision 2 for 1.0.
    EXPECT_EQ(formatString("%*d|%.*f", 4, 7, 2, 1.0), "   7|1.00");
}

TEST(FormatWString, LongTextsAreNeverCutShort) {
    const std::wstring big(100000, L'x');
    const std::wstring out = formatWString(L"[%s]", big);
    EXPECT_EQ(out.size(), big.size() + 2);
    EXPECT_EQ(out.front(), L'[');
    EXPECT_EQ(out.back(), L']');
}

TEST(FormatWString, BadPatternsRaiseInsteadOfReadingGarbage) {
    // In order: an argument too few, text for a number, a number for text, an unknown conversion,
    // and a percent sign with nothing after it.
    EXPECT_THROW(formatWString(L"%d %d", 1), HalvaneException);
    EXPECT_THROW(formatWString(L"%d", L"text"), HalvaneException);
    EXPECT_THROW(formatWString(L"%s", 3), HalvaneException);
    EXPECT_THROW(formatWString(L"%q", 3), HalvaneException);
    EXPECT_THROW(formatWString(L"50%"), HalvaneException);
}

TEST(FormatWString, IgnoresTheProcessLocale) {
    PlyraTest::DecimalCommaLocale german;
    ASSERT_TRUE(german.active()) << "de_DE.UTF-8 could not be made; the test would prove nothing";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%f", 1.5);
    ASSERT_STREQ(probe, "1,500000");  // the C library now writes a comma

    EXPECT_EQ(formatWString(L"%s|%d|%f", L"a", 7, 1.5), L"a|7|1.500000");
    EXPECT_EQ(formatWString(L"%.15e", 2.0), L"2.000000000000000e+00");
    EXPECT_EQ(Common::numberToWString(0.5), L"0.5");
    EXPECT_DOUBLE_EQ(Common::parseDouble(std::wstring(L"2.75")), 2.75);
    Common::CWStringStream stream;
    stream << 1.25 << L' ' << 1000000;
    // Neither a decimal comma nor separators between the thousands may appear.
    EXPECT_EQ(stream.str(), L"1.25 1000000");
}
