/*
 * Converts wide text to 8-bit text through Common's converter; a standard exception becomes the
 * empty text, so callers cannot tell failure from empty input.
 */
#include "DeviceManager/Tessaly/text/TextConversion.h"
#include "Common/Utf.h"

#include <exception>

namespace Tessaly {

std::string toMultiByte(const std::wstring& text, unsigned codePage) {
    if (text.empty())
        return {};
    try {
        return Common::wStringToMultiByte(text, codePage);
    } catch (const std::exception&) {
        return {};
    }
}

std::string toUtf8(const std::wstring& text) {
    return toMultiByte(text, Common::CodePageUtf8);
}

}  // namespace Tessaly
