#pragma once

#include "Common/Export.h"
#include <cstddef>
#include <string>
#include <string_view>

// Base64 with the standard alphabet (A-Z a-z 0-9 + /), "=" padding and no line breaks.
namespace Common {

/// The 64 digits, digit k at index k; the run-length image code writes with them too.
inline constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// The Base64 text of `length` bytes; no bytes give an empty text.
COMMON_LOCAL std::string base64Encode(const void* bytes, std::size_t length);
COMMON_LOCAL std::string base64Encode(std::string_view bytes);

/// The bytes of a Base64 text. Decoding stops at the first "=" and at the first character
/// outside the alphabet (a line break, say) and never fails: what follows is ignored. A final
/// group of two or three characters gives one or two bytes, a single one left over nothing.
COMMON_LOCAL std::string base64Decode(std::string_view text);

}  // namespace Common
