#pragma once

#include "Common/Export.h"
#include <cstddef>
#include <cstdint>
#include <ios>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>

// Numbers in documents, logs and wire texts, written and read in the C locale whatever
// the process locale is (a Qt application takes the user's locale into the C library).
namespace Common {

/// A number as a default-formatted output stream writes it: general notation with six
/// significant digits ("1", "0.5", "1e+06", "114.592").
COMMON_LOCAL std::wstring numberToWString(double value);
COMMON_LOCAL std::string numberToString(double value);

/// Reads a decimal number as the C library's strtod/wcstod does in the C locale: leading
/// white space, an optional sign, decimal or hexadecimal digits, "inf" and "nan".
/// `consumed` (optional) receives the number of characters read; 0 and a result of 0.0
/// when the text does not start with a number. Out-of-range values give +-HUGE_VAL or 0.
COMMON_LOCAL double parseDouble(std::wstring_view text, std::size_t* consumed = nullptr);
COMMON_LOCAL double parseDouble(std::string_view text, std::size_t* consumed = nullptr);

/// Reads a whole number as the C library's strtoll/wcstoll does (base 0 detects "0x" and
/// "0"); values beyond the 64-bit range saturate; no digits give 0.
COMMON_LOCAL long long parseLongLong(std::wstring_view text, std::size_t* consumed = nullptr, int base = 10);
COMMON_LOCAL long long parseLongLong(std::string_view text, std::size_t* consumed = nullptr, int base = 10);

/// A whole number as the original platform's wide integer conversion reads it: as
/// parseLongLong, saturated to the signed 32-bit range.
COMMON_LOCAL int parseInt(std::wstring_view text, std::size_t* consumed = nullptr, int base = 10);
COMMON_LOCAL int parseInt(std::string_view text, std::size_t* consumed = nullptr, int base = 10);

/// The shortest text that reads back to the same float ("0", "-0", "1907.5", "1e+06", "nan",
/// "inf"), as the warp files write their coordinates.
COMMON_LOCAL std::string formatFloat(float value);
COMMON_LOCAL void appendFloat(std::wstring& out, float value);
/// A whole number in decimal digits, with "-" when negative.
COMMON_LOCAL void appendInt(std::wstring& out, long long value);

/// Reads a whole token as a float (general format, "nan" and "inf" accepted); false, and
/// `value` untouched, when the token is not a number, is not consumed completely or lies
/// outside the float range.
COMMON_LOCAL bool parseFloatToken(std::wstring_view token, float& value);

enum class WholeNumber { Ok, NotWhole, OutOfRange };
/// An optional "-", then digits, with blanks (space, tab, CR, LF) around: a whole number
/// within the int range. `value` is set only for Ok.
COMMON_LOCAL WholeNumber parseWholeNumber(std::wstring_view text, int& value);

/// Sets the C locale on a stream for good (a stream the caller made and fills with numbers).
inline void imbueCLocale(std::ios& stream) {
    stream.imbue(std::locale::classic());
}

/// Sets the C locale on a caller's stream for the scope's lifetime, so that numbers are
/// written and read with "." whatever the stream's locale was.
class CLocaleScope {
public:
    explicit CLocaleScope(std::ios& stream) : m_stream(stream), m_previous(stream.imbue(std::locale::classic())) {}
    ~CLocaleScope() { m_stream.imbue(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    std::ios& m_stream;
    std::locale m_previous;
};

/// An output stream that formats numbers in the C locale, whatever the global locale.
class CWStringStream : public std::wostringstream {
public:
    CWStringStream() { imbue(std::locale::classic()); }
};
class CStringStream : public std::ostringstream {
public:
    CStringStream() { imbue(std::locale::classic()); }
};

}  // namespace Common
