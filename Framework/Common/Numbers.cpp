#include "Common/Numbers.h"

#include "Common/Format.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <locale.h>

namespace Common {
namespace {

// One C locale for the process, made on first use and never freed.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Characters outside ASCII can never be part of a number, so the text up to the first
// of them reads exactly as the whole text would.
std::string asciiPrefix(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c <= 0 || c >= 0x80)
            break;
        out += static_cast<char>(c);
    }
    return out;
}

std::string terminated(std::string_view text) {
    const auto nul = text.find('\0');
    return std::string(nul == std::string_view::npos ? text : text.substr(0, nul));
}

} // namespace

std::wstring numberToWString(double value) {
    return formatWString(L"%g", value);
}

std::string numberToString(double value) {
    return formatString("%g", value);
}

double parseDouble(std::string_view text, std::size_t* consumed) {
    const std::string copy = terminated(text);
    char* end = nullptr;
    const int savedErrno = errno;
    const double value = strtod_l(copy.c_str(), &end, cLocale());
    errno = savedErrno;
    if (consumed)
        *consumed = static_cast<std::size_t>(end - copy.c_str());
    return value;
}

double parseDouble(std::wstring_view text, std::size_t* consumed) {
    return parseDouble(asciiPrefix(text), consumed);
}

long long parseLongLong(std::string_view text, std::size_t* consumed, int base) {
    const std::string copy = terminated(text);
    char* end = nullptr;
    const int savedErrno = errno;
    const long long value = strtoll_l(copy.c_str(), &end, base, cLocale());
    errno = savedErrno;
    if (consumed)
        *consumed = static_cast<std::size_t>(end - copy.c_str());
    return value;
}

long long parseLongLong(std::wstring_view text, std::size_t* consumed, int base) {
    return parseLongLong(asciiPrefix(text), consumed, base);
}

int parseInt(std::string_view text, std::size_t* consumed, int base) {
    const long long value = parseLongLong(text, consumed, base);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int parseInt(std::wstring_view text, std::size_t* consumed, int base) {
    return parseInt(asciiPrefix(text), consumed, base);
}

} // namespace Common
