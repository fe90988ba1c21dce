#pragma once

#include "Common/Export.h"
#include <string>

/// Removes and answers the next token of `text`; tokens are separated by runs of space,
/// tab, carriage return and line feed. Leading separators are skipped and those after the
/// token removed too. With no token left, answers an empty text and empties `text`.
COMMON_LOCAL std::wstring nextWhitespaceToken(std::wstring& text);
