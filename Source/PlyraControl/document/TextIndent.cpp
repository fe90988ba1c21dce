/*
 * Prefixes the lines of a text in a single pass, carrying a flag that says whether the next
 * character starts a line. The variants differ in whether a line break counts as such a character.
 */
#include "PlyraControl/document/TextIndent.h"

namespace PlyraControl {

std::wstring indentNonEmptyLines(std::wstring_view text, std::wstring_view prefix) {
    std::wstring out;
    // Room for one prefix per 16 characters plus one; shorter lines just make the string grow. 160
    // characters with a prefix of 4 reserve 204.
    out.reserve(text.size() + text.size() / 16 * prefix.size() + prefix.size());
    bool lineStart = true;
    appendNonEmptyLinesIndented(out, text, prefix, lineStart);
    return out;
}

void appendNonEmptyLinesIndented(std::wstring& out, std::wstring_view text, std::wstring_view prefix, bool& lineStart,
                                 std::wstring_view lineBreak) {
    for (wchar_t c : text) {
        if (c == L'\n') {
            out += lineBreak;
            lineStart = true;
            continue;
        }
        if (lineStart)
            out += prefix;
        out += c;
        lineStart = false;
    }
}

std::wstring indentAllLines(std::wstring_view text, std::wstring_view prefix) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 16 * prefix.size() + prefix.size());
    bool lineStart = true;
    for (wchar_t c : text) {
        // The break itself takes a prefix here: "a\n\nb" gets three prefixes, against two from
        // indentNonEmptyLines.
        if (lineStart)
            out += prefix;
        out += c;
        lineStart = c == L'\n';
    }
    return out;
}

}  // namespace PlyraControl
