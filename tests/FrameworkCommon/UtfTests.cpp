/*
 * Converts text between UTF-8, UTF-16, wide strings and single-byte code pages, and compares the
 * result with exact bytes or characters. Malformed UTF-8 turns into replacement characters instead
 * of failing, while lone UTF-16 surrogates survive the trip through a wide string and are replaced
 * only on the way to UTF-8.
 */
#include "Common/Utf.h"

#include <gtest/gtest.h>

using namespace Common;

TEST(Utf, Utf8RoundTripsEveryPlane) {
    // The characters take 1, 2, 3, 4 and 1 bytes in UTF-8, so every sequence length is covered.
    const std::wstring text = L"a\u00e9\u20ac\U0001F600z";
    const std::string utf8 = wideToUtf8(text);
    EXPECT_EQ(utf8, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z");
    EXPECT_EQ(utf8ToWide(utf8), text);
}

TEST(Utf, InvalidUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string in;
        std::wstring out;
    };
    // Some literals are split because a hex escape runs on through any hex digit: "\x80b" would be
    // read as one escape.
    const Case cases[] = {
        {"\xff", L"\ufffd"},
        {"a\x80"
         "b",
         L"a\ufffd"
         L"b"},
        {"\xc3", L"\ufffd"},                      // truncated sequence
        {"\xe2\x82", L"\ufffd"},                  // truncated, one replacement for the maximal prefix
        {"\xed\xa0\x80", L"\ufffd\ufffd\ufffd"},  // an encoded surrogate is no character
        {"\xc0\xaf", L"\ufffd\ufffd"},            // overlong form
        {"\xe2\x82"
         "A",
         L"\ufffd"
         L"A"},  // the byte that breaks a sequence starts the next
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(utf8ToWide(c.in), c.out);
    }
}

TEST(Utf, Utf16PairsJoinAndLoneSurrogatesSurvive) {
    const std::u16string pair = u"x\U0001F600y";
    // Two letters plus a surrogate pair for U+1F600 make 4 units.
    ASSERT_EQ(pair.size(), 4u);
    const std::wstring wide = utf16ToWide(pair);
    EXPECT_EQ(wide, L"x\U0001F600y");
    EXPECT_EQ(wideToUtf16(wide), pair);

    const std::u16string lone = {u'a', char16_t(0xD800), u'b', char16_t(0xDC01)};
    EXPECT_EQ(wideToUtf16(utf16ToWide(lone)), lone);
    // Towards UTF-8 a lone surrogate is no character.
    EXPECT_EQ(utf16ToUtf8(lone),
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd");
}

TEST(Utf, CodePageConversions) {
    EXPECT_EQ(multiByteToWString(""), L"");
    EXPECT_EQ(wStringToMultiByte(L"", CodePageUtf8), "");
    EXPECT_EQ(multiByteToWString("\xe9", CodePageLatin1), L"\u00e9");
    EXPECT_EQ(multiByteToWString("\x80", CodePageWindows1252), L"\u20ac");
    // U+4E00 has no place in Windows-1252 and becomes a question mark.
    EXPECT_EQ(wStringToMultiByte(L"\u20ac\u00e9\u4e00", CodePageWindows1252), "\x80\xe9?");
    // An unknown code page gives an empty string, not an exception.
    EXPECT_EQ(multiByteToWString("abc", 12345), L"");
    EXPECT_EQ(multiByteToWString("\xc3\xa9"), L"\u00e9");
}
