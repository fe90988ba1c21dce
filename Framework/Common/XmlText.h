#pragma once

#include "Common/Export.h"
#include <xercesc/dom/DOM.hpp>
#include <optional>
#include <string>
#include <string_view>

// Small helpers for the XML texts of the document, the clipboard and the devices.
namespace Common::Xml {

static_assert(sizeof(XMLCh) == 2, "Xerces must use UTF-16 code units");

/// Replaces the five characters XML reserves: " & ' < > by their entity references, and tab,
/// line feed and carriage return by character references (&#9; &#10; &#13;). For attribute
/// values and the texts of elements: a reader gets those characters back as they were (not
/// turned into spaces, nor joined to the indentation of the lines the document adds), and a
/// value always stays on one line.
COMMON_LOCAL std::wstring escape(std::wstring_view text);
COMMON_LOCAL std::string escape(std::string_view utf8);

/// Reads a truth value: "true", "t", "1", "yes", "y" and "false", "f", "0", "no", "n" in any
/// letter case; anything else (also an empty text) gives `defaultValue`.
COMMON_LOCAL bool parseBool(std::wstring_view text, bool defaultValue);
/// "true" or "false".
COMMON_LOCAL const wchar_t* boolText(bool value);

/// Text of a Xerces string (null gives an empty text).
COMMON_LOCAL std::wstring toWString(const XMLCh* text);
COMMON_LOCAL std::string toUtf8(const XMLCh* text);

/// A wide or UTF-8 text as a NUL-terminated Xerces string: XStr(L"Warp").get().
class COMMON_LOCAL XStr {
public:
    explicit XStr(std::wstring_view text);
    explicit XStr(const char* utf8);
    const XMLCh* get() const { return reinterpret_cast<const XMLCh*>(m_text.c_str()); }
    operator const XMLCh*() const { return get(); }

private:
    std::u16string m_text;
};

/// The value of an attribute, or nothing when the element lacks it.
COMMON_LOCAL std::optional<std::wstring> attribute(const xercesc::DOMElement& element, std::wstring_view name);
/// The value of an attribute; HalvaneParseException with `messageIfMissing` when absent.
COMMON_LOCAL std::wstring requiredAttribute(const xercesc::DOMElement& element, std::wstring_view name,
                                            const std::wstring& messageIfMissing);
/// "Element::attribute not specified", the message of the warp readers.
COMMON_LOCAL std::wstring notSpecifiedMessage(std::wstring_view elementName, std::wstring_view attributeName);
/// A required attribute read as a whole number (C library rules: no digits give 0).
COMMON_LOCAL int requiredIntAttribute(const xercesc::DOMElement& element, std::wstring_view name,
                                      const std::wstring& messageIfMissing);
/// A required attribute read as a decimal number (C library rules, C locale).
COMMON_LOCAL double requiredDoubleAttribute(const xercesc::DOMElement& element, std::wstring_view name,
                                            const std::wstring& messageIfMissing);
/// An attribute read as a truth value, `defaultValue` when absent or not a truth value.
COMMON_LOCAL bool boolAttribute(const xercesc::DOMElement& element, std::wstring_view name, bool defaultValue);

/// The element's name.
COMMON_LOCAL std::wstring nodeName(const xercesc::DOMNode& node);
/// The concatenated text of a node and its descendants.
COMMON_LOCAL std::wstring textContent(const xercesc::DOMNode& node);
/// The first child element with the given name (exact, case-sensitive), or null.
COMMON_LOCAL xercesc::DOMElement* firstChildElement(const xercesc::DOMNode& parent, std::wstring_view name);
/// The first child element of any name, or null.
COMMON_LOCAL xercesc::DOMElement* firstChildElement(const xercesc::DOMNode& parent);
/// The next sibling element of any name, or null.
COMMON_LOCAL xercesc::DOMElement* nextSiblingElement(const xercesc::DOMNode& node);

}  // namespace Common::Xml
