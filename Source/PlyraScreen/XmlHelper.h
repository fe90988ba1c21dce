#pragma once

#include "PlyraScreen/Export.h"
#include "Common/Point.h"
#include <xercesc/dom/DOMNode.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace PlyraScreen {

// Reading and writing the values of the screen elements. Numbers are read and written in the
// C locale whatever the process locale is.
namespace XmlHelper {

/// The text below an element. With a message, an element without any child node raises
/// HalvaneParseException with that message.
PLYRASCREEN_EXPORT std::wstring getNodeText(const xercesc::DOMNode* element,
                                            const std::optional<std::wstring>& message = std::nullopt);

/// The element's text read as one number, as a stream reads it: leading white space skipped,
/// reading stops at the first character that cannot continue the number; a text that does
/// not begin with a number gives 0.
PLYRASCREEN_EXPORT double parseDouble(const xercesc::DOMNode* element, const std::optional<std::wstring>& message);

/// Three numbers x, y, z, each of the first two followed by one dropped word (the comma):
/// "1, 2, 3" and "1 , 2 , 3" read as (1, 2, 3), "1,2,3" as (1, 0, 0). Values that cannot be
/// read stay 0.
PLYRASCREEN_EXPORT Point<double, 3> parsePoint3(const xercesc::DOMNode* element,
                                                const std::optional<std::wstring>& message);

/// The same readers on a text.
PLYRASCREEN_EXPORT double readNumber(std::wstring_view text);
PLYRASCREEN_EXPORT Point<double, 3> readPoint3(std::wstring_view text);

/// Writes `text` with 4 x `indent` blanks before its first character and before the first
/// character after every line feed in it.
PLYRASCREEN_EXPORT void writeIndented(int indent, std::wostream& stream, std::wstring_view text);
/// "<tag>value</tag>\n" at level `indent`, the value XML-escaped.
PLYRASCREEN_EXPORT void writeElement(int indent, std::wostream& stream, std::wstring_view tag, std::wstring_view value);
/// An element holding "x, y, z", each with 16 significant digits ("%.15e").
PLYRASCREEN_EXPORT void writePointElement(int indent, std::wostream& stream, std::wstring_view tag,
                                          const Point<double, 3>& point);

/// Base64 of the UTF-8 form of the first `length` characters of `text`, as wide text.
PLYRASCREEN_EXPORT std::wstring base64EncodeWide(std::wstring_view text, std::size_t length);
/// The Base64-decoded bytes of `text`, read as UTF-8 (invalid sequences become U+FFFD).
PLYRASCREEN_EXPORT std::wstring base64DecodeWide(std::wstring_view text);

}  // namespace XmlHelper

}  // namespace PlyraScreen
