#pragma once

#include <string>
#include <string_view>

namespace PlyraControl {

/// `text` with `prefix` before the first character of every line that has one; empty lines
/// stay empty. The document indents its top-level elements this way.
std::wstring indentNonEmptyLines(std::wstring_view text, std::wstring_view prefix);

/// The same rule a piece at a time: appends `text` to `out` with `prefix` before the first
/// character of every line that has one and `lineBreak` for every '\n'. `lineStart` says whether
/// `text` starts a line and is left saying whether the next piece does, so that pieces of one text
/// give the bytes the whole would.
void appendNonEmptyLinesIndented(std::wstring& out, std::wstring_view text, std::wstring_view prefix, bool& lineStart,
                                 std::wstring_view lineBreak = L"\n");

/// `text` with `prefix` at the start of every line, empty lines included, but never after a
/// final line break. The configuration and the set indent their children this way.
std::wstring indentAllLines(std::wstring_view text, std::wstring_view prefix);

}  // namespace PlyraControl
