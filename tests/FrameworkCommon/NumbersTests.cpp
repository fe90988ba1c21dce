/*
 * Checks number formatting and parsing against fixed expected values. The parsers follow strtod
 * and strtol: they skip leading spaces, read the longest valid prefix, can report its length
 * through a pointer, and return a value even when the text holds no number or one too large.
 */
#include "Common/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Common;

TEST(Numbers, StreamFormattingHasSixSignificantDigits) {
    struct Case {
        double value;
        const wchar_t* text;
    };
    // Six digits count from the first significant one, so 114.59155902616465 keeps three decimals
    // and 0.1 + 0.2 loses its rounding error.
    const Case cases[] = {{1.0, L"1"},        {0.5, L"0.5"},         {114.59155902616465, L"114.592"},
                          {1e6, L"1e+06"},    {-0.0001, L"-0.0001"}, {1920.0, L"1920"},
                          {0.1 + 0.2, L"0.3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberToWString(c.value), c.text);
    }
}

TEST(Numbers, DecimalsReadAsTheCLibraryReadsThem) {
    struct Case {
        const wchar_t* text;
        double value;
        std::size_t consumed;
    };
    // The consumed length includes skipped spaces: in the second case 2 spaces plus the 7
    // characters of -2.25e2 make 9.
    const Case cases[] = {
        {L"1.5", 1.5, 3},     {L"  -2.25e2xyz", -225.0, 9}, {L"+3", 3.0, 2}, {L"abc", 0.0, 0},
        {L"", 0.0, 0},        {L"0x10", 16.0, 4},           {L".5", 0.5, 2}, {L"1,5", 1.0, 1},
        {L"7\u00e9", 7.0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // Starts at a value no case expects, so a 0 for L"abc" proves that the parser wrote it.
        std::size_t consumed = 99;
        EXPECT_DOUBLE_EQ(parseDouble(std::wstring_view(c.text), &consumed), c.value);
        EXPECT_EQ(consumed, c.consumed);
    }
    EXPECT_TRUE(std::isnan(parseDouble(std::wstring_view(L"nan"))));
    EXPECT_EQ(parseDouble(std::wstring_view(L"1e999")), HUGE_VAL);
    EXPECT_EQ(parseDouble(std::string_view("inf")), std::numeric_limits<double>::infinity());
}

TEST(Numbers, WholeNumbersReadAsTheCLibraryReadsThem) {
    EXPECT_EQ(parseInt(std::wstring_view(L"42")), 42);
    EXPECT_EQ(parseInt(std::wstring_view(L"  -7px")), -7);
    EXPECT_EQ(parseInt(std::wstring_view(L"abc")), 0);
    EXPECT_EQ(parseInt(std::wstring_view(L"12.9")), 12);
    EXPECT_EQ(parseInt(std::wstring_view(L"99999999999")), std::numeric_limits<int>::max());
    EXPECT_EQ(parseInt(std::wstring_view(L"-99999999999")), std::numeric_limits<int>::min());
    EXPECT_EQ(parseLongLong(std::wstring_view(L"99999999999")), 99999999999LL);
    // Base 0 takes the base from the prefix: 0x1F is 16 + 15 = 31.
    EXPECT_EQ(parseLongLong(std::string_view("0x1F"), nullptr, 0), 31);
    std::size_t consumed = 0;
    parseInt(std::wstring_view(L"15 rest"), &consumed);
    EXPECT_EQ(consumed, 2u);
}
