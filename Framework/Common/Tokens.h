#pragma once

#include "Common/Export.h"
#include <string>
#include <string_view>
#include <vector>

/// Removes and answers the next token of `text`; tokens are separated by runs of space,
/// tab, carriage return and line feed. Leading separators are skipped and those after the
/// token removed too. With no token left, answers an empty text and empties `text`.
COMMON_LOCAL std::wstring nextWhitespaceToken(std::wstring& text);

namespace Common {

/// True for the blanks that separate tokens: space, tab, CR and LF.
constexpr bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}
/// The tokens of a text, split at runs of blanks; views into `text`.
COMMON_LOCAL std::vector<std::wstring_view> splitTokens(std::wstring_view text);

}  // namespace Common
