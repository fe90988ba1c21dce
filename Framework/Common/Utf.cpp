/*
 * Converts text between UTF-8, UTF-16, wide strings and a few single-byte code pages. The wide
 * string is the hub: UTF-8 and UTF-16 reach each other through it, one wchar_t holding a whole
 * code point. Bad input does not throw here; it turns into U+FFFD, or into '?' where a single-byte
 * page has no such character. The code page functions hand UTF-8 pages to the same converters and
 * map the others character by character.
 */
#include "Common/Utf.h"

#include <cstdint>

namespace Common {
namespace {

constexpr char32_t Replacement = 0xFFFD;

// Surrogates, 0xD800 to 0xDFFF, are halves of UTF-16 pairs and not characters, so UTF-8 must not
// carry them.
bool isScalarValue(char32_t c) {
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

void appendUtf8(std::string& out, char32_t c) {
    // Replacing first keeps the branches below to valid values, so the last one stops at 0x10FFFF.
    if (!isScalarValue(c))
        c = Replacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // The lead byte takes the bits above the low six: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80
        // | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one character at `pos`, advancing it. An invalid sequence yields U+FFFD and
// consumes its maximal invalid prefix (at least one byte), as the Unicode standard recommends.
char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    // Where char is signed, bytes from 0x80 up would be negative and miss the range tests below,
    // hence the cast.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // The caller must ensure pos < text.size(). Advancing here, before any test, means every call
    // consumes a byte and the caller's loop ends.
    const unsigned char lead = byte(pos++);
    if (lead < 0x80)
        return lead;

    int length;
    char32_t value;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    // 0xC0 and 0xC1 are left out since they could only start an overlong form of a character below
    // 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        // A smaller second byte would spell a value below 0x800, which has a shorter form; E0 A0
        // 80 is exactly 0x800.
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;  // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        // The same bar against overlong forms: F0 90 80 80 is 0x10000, the first value that needs
        // four bytes.
        if (lead == 0xF0)
            low = 0x90;
        // F4 8F BF BF is 0x10FFFF, the last code point; a higher second byte would pass it.
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return Replacement;
    }

    for (int i = 1; i < length; ++i) {
        // Text cut off inside a character gives one U+FFFD for all the bytes read so far: a final
        // E2 82 yields one, not two.
        if (pos >= text.size())
            return Replacement;
        const unsigned char b = byte(pos);
        const unsigned char lo = i == 1 ? low : 0x80;
        const unsigned char hi = i == 1 ? high : 0xBF;
        if (b < lo || b > hi)
            return Replacement;  // the offending byte starts the next character
        // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (b & 0x3F);
        ++pos;
    }
    return value;
}

// The upper half of Windows-1252; 0 marks the five undefined positions.
constexpr char16_t Windows1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool isUtf8CodePage(unsigned codePage) {
    return codePage == CodePageUtf8 || codePage == CodePageActive;
}

}  // namespace

std::wstring utf8ToWide(std::string_view text) {
    std::wstring out;
    // Each decoded character uses at least one byte, so this reservation is always enough.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size())
        out += static_cast<wchar_t>(decodeUtf8(text, pos));
    return out;
}

std::string wideToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        appendUtf8(out, static_cast<char32_t>(static_cast<std::uint32_t>(c)));
    return out;
}

std::wstring utf16ToWide(std::u16string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A high half joins only with a low half right after it; the bounds test comes first, so a
        // high half at the end reads nothing beyond.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            const char32_t joined = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            out += static_cast<wchar_t>(joined);
            ++i;
        } else {
            // An unpaired half passes through unchanged here and becomes U+FFFD only if the result
            // goes on to UTF-8.
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

std::u16string wideToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        const auto c = static_cast<std::uint32_t>(wc);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else if (c <= 0x10FFFF) {
            // Taking off 0x10000 leaves at most twenty bits, ten for each half: 0x1F600 leaves
            // 0xF600, which splits into D83D and DE00.
            const std::uint32_t v = c - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(Replacement);
        }
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
    return wideToUtf16(utf8ToWide(text));
}

std::string utf16ToUtf8(std::u16string_view text) {
    return wideToUtf8(utf16ToWide(text));
}

std::wstring multiByteToWString(std::string_view text, unsigned codePage) {
    if (text.empty())
        return {};
    if (isUtf8CodePage(codePage))
        return utf8ToWide(text);
    std::wstring out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        switch (codePage) {
        case CodePageAscii: out += static_cast<wchar_t>(b < 0x80 ? b : Replacement); break;
        case CodePageLatin1: out += static_cast<wchar_t>(b); break;
        case CodePageWindows1252:
            // Only 0x80 to 0x9F differ from Latin-1: 0x93 reads entry 19, U+201C, while 0x81 is
            // undefined and gives U+FFFD.
            if (b >= 0x80 && b < 0xA0)
                out += static_cast<wchar_t>(Windows1252High[b - 0x80] ? Windows1252High[b - 0x80] : Replacement);
            else
                out += static_cast<wchar_t>(b);
            break;
        // An unsupported code page answers an empty text, just as empty input does.
        default: return {};
        }
    }
    return out;
}

std::wstring multiByteToWString(std::string_view text) {
    return multiByteToWString(text, CodePageUtf8);
}

std::string wStringToMultiByte(std::wstring_view text, unsigned codePage) {
    if (text.empty())
        return {};
    if (isUtf8CodePage(codePage))
        return wideToUtf8(text);
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        const auto c = static_cast<std::uint32_t>(wc);
        // Stays '?' unless the page has the character, so each wide character gives exactly one
        // byte.
        char mapped = '?';
        switch (codePage) {
        case CodePageAscii:
            if (c < 0x80)
                mapped = static_cast<char>(c);
            break;
        case CodePageLatin1:
            if (c < 0x100)
                mapped = static_cast<char>(c);
            break;
        case CodePageWindows1252:
            if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
                mapped = static_cast<char>(c);
            } else {
                // Searches the decoding table backwards, so both directions agree: U+201C is found
                // at 19 and gives 0x93. Characters 0x80 to 0x9F are not in the table and stay '?'.
                for (int i = 0; i < 32; ++i)
                    if (Windows1252High[i] && Windows1252High[i] == c)
                        mapped = static_cast<char>(0x80 + i);
            }
            break;
        default: return {};
        }
        out += mapped;
    }
    return out;
}

}  // namespace Common
