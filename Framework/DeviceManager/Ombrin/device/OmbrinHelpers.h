#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Small string helpers of the plug-in. None keeps state; all may run on any thread at once.
// Exception reporting is the common RunCatch (Common/RunCatch.h), whose handler list this
// plug-in carries as its own copy.
namespace Ombrin {

/// Twice `byteCount` lower-case hexadecimal digits of fresh random bytes (a new MT19937 seeded
/// from the system's random device at every call). Raises the random device's error when it
/// is unavailable.
std::string makeRandomHexString(unsigned char byteCount);

/// The maximal runs of characters that are not in `delimiters`, in order; no empty elements.
std::vector<std::wstring> splitWString(const std::wstring& text, const std::wstring& delimiters);

/// UTF-8 to wide text.
std::wstring toWString(const std::string& utf8);

/// The bytes of a base64 text.
std::string decodeBase64(const std::string& text);
/// The base64 text of `length` bytes.
std::string encodeBase64(const void* bytes, std::size_t length);

}  // namespace Ombrin
