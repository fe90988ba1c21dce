#pragma once

#include <string>
#include <string_view>
#include <vector>

// Number texts of the XML forms: written and read without any locale.
namespace Halvane::Transforms::detail {

/// The shortest text that reads back to the same float ("0", "-0", "1907.5", "1e+06", "nan").
std::string formatFloat(float value);
void appendFloat(std::wstring& out, float value);
void appendInt(std::wstring& out, long long value);

/// Reads a whole token as a float (general format, "nan" and "inf" accepted); false when the
/// token is not a number, is not consumed completely or lies outside the float range.
bool parseFloatToken(std::wstring_view token, float& value);

enum class WholeNumber { Ok, NotWhole, OutOfRange };
/// An optional "-", then digits, with blanks around: a whole number within the int range.
WholeNumber parseWholeNumber(std::wstring_view text, int& value);

/// True for the blanks that separate tokens: space, tab, CR and LF.
constexpr bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
/// The tokens of a text, split at runs of blanks.
std::vector<std::wstring_view> splitTokens(std::wstring_view text);

} // namespace Halvane::Transforms::detail
