#include "Common/FileNames.h"

namespace Common {

std::string sanitizeFileName(std::string_view text, bool replaceDots, std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\') {
            while (i < text.size() && text[i] == '\\')
                ++i;
            out.append(replacement);
            continue;
        }
        if (c == ':' || c == '*' || c == '/' || c == '?' || (replaceDots && c == '.'))
            out.append(replacement);
        else
            out.push_back(c);
        ++i;
    }
    return out;
}

std::string sanitizeFileName(std::string_view text, std::string_view replacement) {
    return sanitizeFileName(text, true, replacement);
}

}  // namespace Common
