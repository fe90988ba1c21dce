/*
 * Reads and writes numbers independently of the process locale. The wide parsers narrow their text
 * to its ASCII prefix and share the narrow ones, which call the C library with an explicit C
 * locale. The token and whole-number readers are stricter: they use std::from_chars and accept a
 * text only when all of it is consumed.
 */
#include "Common/Numbers.h"

#include "Common/Format.h"

#include "Common/Tokens.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <locale.h>

namespace Common {
namespace {

// One C locale for the process, made on first use and never freed.
locale_t cLocale() {
    // Initialisation of a local static is thread-safe, so concurrent first calls still create one
    // locale.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Characters outside ASCII can never be part of a number, so the text up to the first
// of them reads exactly as the whole text would.
std::string asciiPrefix(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        // wchar_t can be signed, hence the test for negative values. Each kept character becomes
        // one char, so a `consumed` count also fits the wide text.
        if (c <= 0 || c >= 0x80)
            break;
        out += static_cast<char>(c);
    }
    return out;
}

// Numbers are plain ASCII; anything else cannot be one.
bool toAscii(std::wstring_view text, char* buffer, std::size_t capacity, std::size_t& length) {
    // A text of exactly `capacity` characters is refused too. No terminator is written; callers
    // use `length`.
    if (text.size() >= capacity)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] <= 0 || text[i] > 127)
            return false;
        buffer[i] = static_cast<char>(text[i]);
    }
    length = text.size();
    return true;
}

// The C functions need a terminated string, which a view does not promise. Cutting at the first
// NUL keeps what they would read anyway.
std::string terminated(std::string_view text) {
    const auto nul = text.find('\0');
    return std::string(nul == std::string_view::npos ? text : text.substr(0, nul));
}

}  // namespace

std::wstring numberToWString(double value) {
    return formatWString(L"%g", value);
}

std::string numberToString(double value) {
    return formatString("%g", value);
}

double parseDouble(std::string_view text, std::size_t* consumed) {
    const std::string copy = terminated(text);
    char* end = nullptr;
    // The conversion may set errno to ERANGE; restoring it keeps the caller's value intact.
    const int savedErrno = errno;
    const double value = strtod_l(copy.c_str(), &end, cLocale());
    errno = savedErrno;
    // With no number at the start, `end` equals the start and the count is 0; "1.5m" gives 3.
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
    // 3000000000 becomes 2147483647, while `consumed` still counts all ten digits. Larger values
    // were already saturated to 64 bits, so they clamp the same way.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int parseInt(std::wstring_view text, std::size_t* consumed, int base) {
    return parseInt(asciiPrefix(text), consumed, base);
}

std::string formatFloat(float value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminator, so result.ptr marks the end.
    return std::string(text, result.ptr);
}

void appendFloat(std::wstring& out, float value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // The pointer pair is taken as an iterator range, which widens each ASCII char to wchar_t.
    out.append(text, result.ptr);
}

void appendInt(std::wstring& out, long long value) {
    // The longest value, -9223372036854775808, takes 20 characters.
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

bool parseFloatToken(std::wstring_view token, float& value) {
    char buffer[128];
    std::size_t length = 0;
    if (token.empty() || !toAscii(token, buffer, sizeof buffer, length))
        return false;
    float parsed = 0.0f;
    // from_chars skips no blanks and takes no "+", so " 1" and "+1" fail. "1.5x" stops at the x
    // and fails the end check below.
    const auto result = std::from_chars(buffer, buffer + length, parsed, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != buffer + length)
        return false;
    value = parsed;
    return true;
}

WholeNumber parseWholeNumber(std::wstring_view text, int& value) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    // " -12 \n" has first 1 and last 4, which leaves "-12"; a text of blanks only becomes empty.
    text = text.substr(first, last - first);
    const std::size_t digitsStart = (!text.empty() && text[0] == L'-') ? 1 : 0;
    // Catches both the empty text (0 == 0) and a lone "-" (1 == 1).
    if (text.size() == digitsStart)
        return WholeNumber::NotWhole;
    for (std::size_t i = digitsStart; i < text.size(); ++i)
        if (text[i] < L'0' || text[i] > L'9')
            return WholeNumber::NotWhole;
    char buffer[64];
    std::size_t length = 0;
    if (!toAscii(text, buffer, sizeof buffer, length))
        return WholeNumber::OutOfRange;  // only digits, but far too many of them
    int parsed = 0;
    const auto result = std::from_chars(buffer, buffer + length, parsed);
    // The digits are already checked, so 2147483648 ends here as too large rather than as
    // malformed.
    if (result.ec == std::errc::result_out_of_range)
        return WholeNumber::OutOfRange;
    if (result.ec != std::errc() || result.ptr != buffer + length)
        return WholeNumber::NotWhole;
    value = parsed;
    return WholeNumber::Ok;
}

}  // namespace Common
