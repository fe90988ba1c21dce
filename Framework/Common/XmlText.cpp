/*
 * Converts between the library's wide or UTF-8 strings and the UTF-16 strings of Xerces, and
 * builds small DOM lookups on top. The attribute readers form a chain: attribute fetches the
 * value, requiredAttribute adds the exception for a missing one, and the int and double readers
 * parse what that returns. The element functions walk sibling links and step over text, comments
 * and other nodes that are not elements. Strings are returned as copies, while element pointers
 * still belong to their document.
 */
#include "Common/XmlText.h"

#include "Common/HalvaneException.h"
#include "Common/Numbers.h"
#include "Common/Utf.h"

#include <cwctype>

using namespace xercesc;

namespace Common::Xml {

// Works in one pass, so the "&" of an inserted reference is not escaped again: a<b becomes a&lt;b.
// Escaping that result a second time would give a&amp;lt;b, so apply it once per value.
std::wstring escape(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
        case L'"': out += L"&quot;"; break;
        case L'&': out += L"&amp;"; break;
        case L'\'': out += L"&apos;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'\t': out += L"&#9;"; break;
        case L'\n': out += L"&#10;"; break;
        case L'\r': out += L"&#13;"; break;
        default: out += c;
        }
    }
    return out;
}

// Going byte by byte is correct for UTF-8, because the bytes of a multi-byte character are all
// 0x80 or above and cannot equal one of these ASCII characters.
std::string escape(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
    return out;
}

// Lowers ASCII letters only, independent of the locale. White space is not trimmed, so " true"
// gives the default.
bool parseBool(std::wstring_view text, bool defaultValue) {
    std::wstring lower;
    lower.reserve(text.size());
    for (wchar_t c : text)
        lower += (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    if (lower == L"true" || lower == L"t" || lower == L"1" || lower == L"yes" || lower == L"y")
        return true;
    if (lower == L"false" || lower == L"f" || lower == L"0" || lower == L"no" || lower == L"n")
        return false;
    return defaultValue;
}

const wchar_t* boolText(bool value) {
    return value ? L"true" : L"false";
}

std::wstring toWString(const XMLCh* text) {
    if (!text)
        return {};
    return utf16ToWide(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
}

std::string toUtf8(const XMLCh* text) {
    return wideToUtf8(toWString(text));
}

// The object owns the converted text, and get() points into it. A temporary XStr therefore serves
// as an argument within one expression, but its pointer must not be kept beyond that.
XStr::XStr(std::wstring_view text) : m_text(wideToUtf16(text)) {}

XStr::XStr(const char* utf8) : m_text(utf8ToUtf16(utf8 ? utf8 : "")) {}

// Asks for the attribute node, because getAttribute gives an empty string for a missing attribute
// as well. Here a present but empty attribute yields an empty text, a missing one nullopt.
std::optional<std::wstring> attribute(const DOMElement& element, std::wstring_view name) {
    const DOMAttr* node = element.getAttributeNode(XStr(name));
    if (!node)
        return std::nullopt;
    return toWString(node->getValue());
}

// Only absence raises the exception; an empty value is returned as it is.
std::wstring requiredAttribute(const DOMElement& element, std::wstring_view name,
                               const std::wstring& messageIfMissing) {
    auto value = attribute(element, name);
    if (!value)
        HALVANE_THROW(HalvaneParseException, messageIfMissing);
    return *value;
}

std::wstring notSpecifiedMessage(std::wstring_view elementName, std::wstring_view attributeName) {
    std::wstring text(elementName);
    text += L"::";
    text += attributeName;
    text += L" not specified";
    return text;
}

int requiredIntAttribute(const DOMElement& element, std::wstring_view name, const std::wstring& messageIfMissing) {
    return parseInt(requiredAttribute(element, name, messageIfMissing));
}

double requiredDoubleAttribute(const DOMElement& element, std::wstring_view name,
                               const std::wstring& messageIfMissing) {
    return parseDouble(requiredAttribute(element, name, messageIfMissing));
}

bool boolAttribute(const DOMElement& element, std::wstring_view name, bool defaultValue) {
    const auto value = attribute(element, name);
    return value ? parseBool(*value, defaultValue) : defaultValue;
}

std::wstring nodeName(const DOMNode& node) {
    return toWString(node.getNodeName());
}

// Xerces returns null for nodes that have no text content by definition, such as a document;
// toWString makes that an empty text.
std::wstring textContent(const DOMNode& node) {
    return toWString(node.getTextContent());
}

// Looks at direct children only, not at deeper descendants. The name is converted once, ahead of
// the loop, and the node type test is what makes the cast valid.
DOMElement* firstChildElement(const DOMNode& parent, std::wstring_view name) {
    const XStr wanted(name);
    for (DOMNode* child = parent.getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::ELEMENT_NODE && XMLString::equals(child->getNodeName(), wanted.get()))
            return static_cast<DOMElement*>(child);
    }
    return nullptr;
}

DOMElement* firstChildElement(const DOMNode& parent) {
    for (DOMNode* child = parent.getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == DOMNode::ELEMENT_NODE)
            return static_cast<DOMElement*>(child);
    return nullptr;
}

// Together with firstChildElement this walks all child elements: start with the first and repeat
// until null.
DOMElement* nextSiblingElement(const DOMNode& node) {
    for (DOMNode* sibling = node.getNextSibling(); sibling; sibling = sibling->getNextSibling())
        if (sibling->getNodeType() == DOMNode::ELEMENT_NODE)
            return static_cast<DOMElement*>(sibling);
    return nullptr;
}

}  // namespace Common::Xml
