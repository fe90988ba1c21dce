/*
 * Turns floats and integers into text and back through std::to_chars and std::from_chars, which
 * ignore the locale, and cuts texts into tokens at blanks. Wide input goes through toAscii first,
 * because from_chars reads only char. Both parsers write `value` only on success, so a caller's
 * default survives a failed read.
 */
#include "Transforms/detail/TextNumbers.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace Halvane::Transforms::detail {

std::string formatFloat(float value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

void appendFloat(std::wstring& out, float value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void appendInt(std::wstring& out, long long value) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
    // cannot run out of room.
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

namespace {

// Numbers are plain ASCII; anything else cannot be one.
bool toAscii(std::wstring_view text, char* buffer, std::size_t capacity, std::size_t& length) {
    if (text.size() >= capacity)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // wchar_t can be signed, so the lower bound also refuses negative codes, along with an
        // embedded NUL.
        if (text[i] <= 0 || text[i] > 127)
            return false;
        buffer[i] = static_cast<char>(text[i]);
    }
    length = text.size();
    return true;
}

} // namespace

bool parseFloatToken(std::wstring_view token, float& value) {
    char buffer[128];
    std::size_t length = 0;
    if (token.empty() || !toAscii(token, buffer, sizeof buffer, length))
        return false;
    float parsed = 0.0f;
    const auto result = std::from_chars(buffer, buffer + length, parsed, std::chars_format::general);
    // from_chars stops at the first character it cannot use, so "1.5x" parses as 1.5 with ptr at
    // the x; comparing ptr with the end refuses it.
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
    text = text.substr(first, last - first);
    const std::size_t digitsStart = (!text.empty() && text[0] == L'-') ? 1 : 0;
    // Empty or blank text and a lone "-" end here.
    if (text.size() == digitsStart)
        return WholeNumber::NotWhole;
    for (std::size_t i = digitsStart; i < text.size(); ++i)
        if (text[i] < L'0' || text[i] > L'9')
            return WholeNumber::NotWhole;
    char buffer[64];
    std::size_t length = 0;
    if (!toAscii(text, buffer, sizeof buffer, length))
        return WholeNumber::OutOfRange; // only digits, but far too many of them
    int parsed = 0;
    const auto result = std::from_chars(buffer, buffer + length, parsed);
    if (result.ec == std::errc::result_out_of_range)
        return WholeNumber::OutOfRange;
    if (result.ec != std::errc() || result.ptr != buffer + length)
        return WholeNumber::NotWhole;
    value = parsed;
    return WholeNumber::Ok;
}

// The tokens are views into `text`, so its characters must outlive them.
std::vector<std::wstring_view> splitTokens(std::wstring_view text) {
    std::vector<std::wstring_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        // Trailing blanks leave start at the end of the text; the test keeps them from adding an
        // empty token.
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

} // namespace Halvane::Transforms::detail
