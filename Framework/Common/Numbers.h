#pragma once

#include "Common/Export.h"
#include <cstddef>
#include <cstdint>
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

/// An output stream that formats numbers in the C locale, whatever the global locale.
class CWStringStream : public std::wostringstream {
public:
    CWStringStream() { imbue(std::locale::classic()); }
};
class CStringStream : public std::ostringstream {
public:
    CStringStream() { imbue(std::locale::classic()); }
};

} // namespace Common
