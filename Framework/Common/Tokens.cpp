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
    const auto rest = end == std::wstring::npos ? std::wstring::npos : text.find_first_not_of(Separators, end);
    if (rest == std::wstring::npos)
        text.clear();
    else
        text.erase(0, rest);
    return token;
}
