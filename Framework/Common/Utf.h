#pragma once

#include "Common/Export.h"
#include <string>
#include <string_view>

// The one place where text changes its encoding. Wide text is UTF-32 here (32-bit
// wchar_t), narrow text UTF-8, UTF-16 only at the Xerces and wire boundaries.
namespace Common {

/// Code pages that callers name, with the numbers of the original platform.
constexpr unsigned CodePageActive = 0;  // the "ANSI" code page: UTF-8 on this system
constexpr unsigned CodePageAscii = 20127;
constexpr unsigned CodePageLatin1 = 28591;
constexpr unsigned CodePageWindows1252 = 1252;
constexpr unsigned CodePageUtf8 = 65001;

/// UTF-8 to wide text. Every invalid sequence becomes one U+FFFD.
COMMON_LOCAL std::wstring utf8ToWide(std::string_view text);
/// Wide text to UTF-8. A code unit that is no Unicode scalar value (a lone surrogate,
/// a value above U+10FFFF) becomes U+FFFD.
COMMON_LOCAL std::string wideToUtf8(std::wstring_view text);

/// UTF-16 to wide text; pairs join into one character, lone surrogates are kept as they are.
COMMON_LOCAL std::wstring utf16ToWide(std::u16string_view text);
/// Wide text to UTF-16; characters above U+FFFF become pairs, values above U+10FFFF U+FFFD.
/// Together with utf16ToWide this is lossless for every UTF-16 text.
COMMON_LOCAL std::u16string wideToUtf16(std::wstring_view text);

COMMON_LOCAL std::u16string utf8ToUtf16(std::string_view text);
COMMON_LOCAL std::string utf16ToUtf8(std::u16string_view text);

/// Narrow text in a code page to wide text. An unknown code page gives an empty text.
COMMON_LOCAL std::wstring multiByteToWString(std::string_view text, unsigned codePage);
COMMON_LOCAL std::wstring multiByteToWString(std::string_view text);
/// Wide text to narrow text in a code page; characters the code page lacks become "?".
/// An unknown code page gives an empty text.
COMMON_LOCAL std::string wStringToMultiByte(std::wstring_view text, unsigned codePage);

}  // namespace Common
