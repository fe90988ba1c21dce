#include "PlyraScreen/XmlHelper.h"

#include "Common/Base64.h"
#include "Common/Format.h"
#include "Common/HalvaneException.h"
#include "Common/Numbers.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"
#include <cmath>
#include <cwctype>
#include <limits>

namespace PlyraScreen {

namespace XmlHelper {
namespace {

// The source name and line that the reader's parse errors have always carried; stored
// diagnostics and the document reader's messages name them.
constexpr const char* kSourceName = "Framework/CXX/Common/XmlHelper";
constexpr int kMissingTextLine = 223;

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

bool isSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f' || c == L'\v';
}

void skipSpace(std::wstring_view text, std::size_t& pos) {
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
}

// One number extracted as a stream does in the classic locale: the characters that can form a
// number are gathered (sign, digits with one point, an exponent after a digit) and then
// converted; a gathering that is no complete number (a lone sign, "1e") fails. False when no
// number could be read; `pos` then stands where reading stopped.
bool extractNumber(std::wstring_view text, std::size_t& pos, double& value) {
    skipSpace(text, pos);
    const std::size_t start = pos;
    if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-'))
        ++pos;
    bool digits = false;
    bool point = false;
    while (pos < text.size()) {
        if (isDigit(text[pos])) {
            digits = true;
        } else if (text[pos] == L'.' && !point) {
            point = true;
        } else {
            break;
        }
        ++pos;
    }
    if (digits && pos < text.size() && (text[pos] == L'e' || text[pos] == L'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-'))
            ++pos;
        while (pos < text.size() && isDigit(text[pos]))
            ++pos;
    }
    const std::wstring_view gathered = text.substr(start, pos - start);
    std::size_t consumed = 0;
    const double parsed = Common::parseDouble(gathered, &consumed);
    if (gathered.empty() || consumed != gathered.size()) {
        value = 0.0;
        return false;
    }
    // A number beyond the double range saturates: written back it reads as the same number,
    // where infinity would be written as a text this reader does not take.
    value = std::isinf(parsed) ? std::copysign(std::numeric_limits<double>::max(), parsed) : parsed;
    return true;
}

// A blank-separated word, as a stream extracts a string.
bool extractWord(std::wstring_view text, std::size_t& pos) {
    skipSpace(text, pos);
    const std::size_t start = pos;
    while (pos < text.size() && !isSpace(text[pos]))
        ++pos;
    return pos > start;
}

}  // namespace

std::wstring getNodeText(const xercesc::DOMNode* element, const std::optional<std::wstring>& message) {
    if (message && !element->hasChildNodes())
        throw HalvaneParseException(kSourceName, kMissingTextLine, *message);
    return Common::Xml::textContent(*element);
}

double readNumber(std::wstring_view text) {
    std::size_t pos = 0;
    double value = 0.0;
    extractNumber(text, pos, value);
    return value;
}

Point<double, 3> readPoint3(std::wstring_view text) {
    Point<double, 3> p;
    std::size_t pos = 0;
    if (extractNumber(text, pos, p.x) && extractWord(text, pos) && extractNumber(text, pos, p.y) &&
        extractWord(text, pos))
        extractNumber(text, pos, p.z);
    return p;
}

double parseDouble(const xercesc::DOMNode* element, const std::optional<std::wstring>& message) {
    return readNumber(getNodeText(element, message));
}

Point<double, 3> parsePoint3(const xercesc::DOMNode* element, const std::optional<std::wstring>& message) {
    return readPoint3(getNodeText(element, message));
}

void writeIndented(int indent, std::wostream& stream, std::wstring_view text) {
    const std::wstring blanks(indent > 0 ? static_cast<std::size_t>(indent) * 4 : 0, L' ');
    std::wstring out;
    out.reserve(text.size() + blanks.size());
    bool lineStart = true;
    for (const wchar_t c : text) {
        if (lineStart)
            out += blanks;
        out += c;
        lineStart = c == L'\n';
    }
    stream << out;
}

void writeElement(int indent, std::wostream& stream, std::wstring_view tag, std::wstring_view value) {
    std::wstring text;
    text.append(L"<").append(tag).append(L">");
    // Numbers and Base64 need no escaping (and get no copy); a text read from a file (an axis)
    // may hold anything, a line break too, which the indentation must not reach.
    if (value.find_first_of(L"\"&'<>\t\n\r") == std::wstring_view::npos)
        text.append(value);
    else
        text.append(Common::Xml::escape(value));
    text.append(L"</").append(tag).append(L">\n");
    writeIndented(indent, stream, text);
}

void writePointElement(int indent, std::wostream& stream, std::wstring_view tag, const Point<double, 3>& point) {
    writeElement(indent, stream, tag, formatWString(L"%.15e, %.15e, %.15e", point.x, point.y, point.z));
}

std::wstring base64EncodeWide(std::wstring_view text, std::size_t length) {
    const std::string utf8 = Common::wideToUtf8(text.substr(0, length));
    return Common::utf8ToWide(Common::base64Encode(utf8));
}

std::wstring base64DecodeWide(std::wstring_view text) {
    return Common::utf8ToWide(Common::base64Decode(Common::wideToUtf8(text)));
}

}  // namespace XmlHelper

}  // namespace PlyraScreen
