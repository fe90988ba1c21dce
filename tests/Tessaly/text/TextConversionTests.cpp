/*
 * Compares the converted bytes and their number for UTF-8 and other code pages, including embedded
 * nulls and characters the target lacks.
 */
#include "DeviceManager/Tessaly/text/TextConversion.h"
#include "Common/Utf.h"

#include <gtest/gtest.h>

#include <string>

using Tessaly::toMultiByte;
using Tessaly::toUtf8;

TEST(TessalyText, Utf8HasAsManyBytesAsTheCharactersNeed) {
    EXPECT_EQ(toUtf8(L""), "");
    EXPECT_EQ(toUtf8(L"0.0.0.0"), "0.0.0.0");
    EXPECT_EQ(toUtf8(L"0.0.0.0").size(), 7u);
    // Two, three and four bytes: nine in all for three characters.
    const std::string bytes = toUtf8(L"\u00e9\u20ac\U0001F600");
    EXPECT_EQ(bytes, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(bytes.size(), 9u) << "bytes, not characters";
    // The explicit length 3 keeps the null and the b in both strings.
    EXPECT_EQ(toUtf8(std::wstring(L"a\0b", 3)), std::string("a\0b", 3)) << "the whole text, no terminator";
}

TEST(TessalyText, OtherCodePagesReplaceWhatTheyLackAndUnknownOnesGiveNothing) {
    EXPECT_EQ(toMultiByte(L"\u00e9", Common::CodePageLatin1), "\xE9");
    EXPECT_EQ(toMultiByte(L"\u00e9x", Common::CodePageAscii), "?x");
    EXPECT_EQ(toMultiByte(L"\u20ac", Common::CodePageWindows1252), "\x80");
    EXPECT_EQ(toMultiByte(L"abc", 4242), "");
    EXPECT_EQ(toMultiByte(L"", 4242), "");
    // Built by a cast because a literal cannot name a surrogate; the expected bytes are U+FFFD.
    EXPECT_EQ(toUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD") << "a lone surrogate";
}
