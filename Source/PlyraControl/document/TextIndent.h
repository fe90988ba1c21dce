#pragma once

#include <string>
#include <string_view>

namespace PlyraControl {

/// `text` with `prefix` before the first character of every line that has one; empty lines
/// stay empty. The document indents its top-level elements this way.
std::wstring indentNonEmptyLines(std::wstring_view text, std::wstring_view prefix);

/// `text` with `prefix` at the start of every line, empty lines included, but never after a
/// final line break. The configuration and the set indent their children this way.
std::wstring indentAllLines(std::wstring_view text, std::wstring_view prefix);

}  // namespace PlyraControl
