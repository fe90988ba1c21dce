/*
 * Small stateless text helpers: random hexadecimal strings, splitting at delimiters, and thin
 * forwards to the common UTF-8 and base64 routines.
 */
#include "DeviceManager/Ombrin/device/OmbrinHelpers.h"

#include "Common/Base64.h"
#include "Common/Utf.h"
#include <random>

namespace Ombrin {

std::string makeRandomHexString(unsigned char byteCount) {
    static const char digits[] = "0123456789abcdef";
    std::random_device device;
    std::mt19937 engine(device());
    // Drawn as int because the standard does not allow character types for this distribution.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text;
    text.reserve(2u * byteCount);
    for (unsigned i = 0; i < byteCount; ++i) {
        const int value = byte(engine);
        // High half first: 175 gives 175 >> 4 = 10, "a", then 175 & 15 = 15, "f", so "af".
        text.push_back(digits[value >> 4]);
        text.push_back(digits[value & 0xf]);
    }
    return text;
}

std::vector<std::wstring> splitWString(const std::wstring& text, const std::wstring& delimiters) {
    std::vector<std::wstring> parts;
    std::wstring::size_type start = text.find_first_not_of(delimiters);
    while (start != std::wstring::npos) {
        // For "a,,b" split at ",": start 0 and end 1 give "a", the next start skips to 3, and "b"
        // runs to the end.
        const std::wstring::size_type end = text.find_first_of(delimiters, start);
        parts.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            break;
        start = text.find_first_not_of(delimiters, end);
    }
    return parts;
}

std::wstring toWString(const std::string& utf8) {
    return Common::utf8ToWide(utf8);
}

std::string decodeBase64(const std::string& text) {
    return Common::base64Decode(text);
}

std::string encodeBase64(const void* bytes, std::size_t length) {
    return Common::base64Encode(bytes, length);
}

}  // namespace Ombrin
