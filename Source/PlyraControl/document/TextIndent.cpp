#include "PlyraControl/document/TextIndent.h"

namespace PlyraControl {

std::wstring indentNonEmptyLines(std::wstring_view text, std::wstring_view prefix) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 16 * prefix.size() + prefix.size());
    bool lineStart = true;
    for (wchar_t c : text) {
        if (lineStart && c != L'\n')
            out += prefix;
        out += c;
        lineStart = c == L'\n';
    }
    return out;
}

std::wstring indentAllLines(std::wstring_view text, std::wstring_view prefix) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 16 * prefix.size() + prefix.size());
    bool lineStart = true;
    for (wchar_t c : text) {
        if (lineStart)
            out += prefix;
        out += c;
        lineStart = c == L'\n';
    }
    return out;
}

}  // namespace PlyraControl
