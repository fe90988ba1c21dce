#pragma once

#include <string>

// Wide text into the 8-bit text that the automation library, the developer configuration and
// exception texts take. No error is reported: a failed conversion gives the empty text.
namespace Tessaly {

/// `text` in the code page `codePage` (Common/Utf.h's numbers); the empty text when the code page
/// is unknown or the conversion fails. Characters the code page lacks become "?".
std::string toMultiByte(const std::wstring& text, unsigned codePage);
/// toMultiByte in UTF-8 (65001): as many bytes as the characters need, no terminator inside.
std::string toUtf8(const std::wstring& text);

}  // namespace Tessaly
