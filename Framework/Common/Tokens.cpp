/*
 * Cuts wide text into tokens, either eating them off the front of a string or listing them as
 * views; Separators and isBlank must name the same characters.
 */
#include "Common/Tokens.h"

namespace {
constexpr const wchar_t* Separators = L" \t\r\n";
}

std::wstring nextWhitespaceToken(std::wstring& text) {
    const auto begin = text.find_first_not_of(Separators);
    if (begin == std::wstring::npos) {
        text.clear();
        return {};
    }
    auto end = text.find_first_of(Separators, begin);
    std::wstring token = text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
    // For " a  b", begin is 1, end 2 and rest 4, which leaves "b".
    const auto rest = end == std::wstring::npos ? std::wstring::npos : text.find_first_not_of(Separators, end);
    if (rest == std::wstring::npos)
        text.clear();
    else
        text.erase(0, rest);
    return token;
}

namespace Common {

std::vector<std::wstring_view> splitTokens(std::wstring_view text) {
    std::vector<std::wstring_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        // Trailing blanks leave i equal to start, and no empty token is added.
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

}  // namespace Common
