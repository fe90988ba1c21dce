#pragma once

#include "PlyraScreen/Export.h"
#include <xercesc/dom/DOMNode.hpp>
#include <ostream>
#include <string>

namespace PlyraScreen {

/// The screen element of the document: <ScreenGeometry ClassType="type">, with one child
/// element per parameter, or (mesh screens read from a file) the Base64 definition string
/// as its only content.
class PLYRASCREEN_EXPORT ScreenGeometryXmlHelper {
public:
    ScreenGeometryXmlHelper() = delete;

    /// "ScreenGeometry".
    static const std::wstring& rootNodeName();
    /// "ClassType".
    static const std::wstring& classTypeNodeName();

    /// The open tag at level `indent`, followed by a line feed only when children follow.
    static void serializeOpenTag(std::wostream& stream, int indent, const std::string& type, bool hasChildren);
    /// The close tag and a line feed; indented only when the element has children (otherwise
    /// it follows the content on the same line).
    static void serializeCloseTag(std::wostream& stream, int indent, bool hasChildren);
    static void serializeOpenTagHasChildren(std::wostream& stream, int indent, const std::string& type);
    static void serializeOpenTagNoChildren(std::wostream& stream, int indent, const std::string& type);
    static void serializeCloseTagHasChildren(std::wostream& stream, int indent);
    static void serializeCloseTagNoChildren(std::wostream& stream, int indent);

    /// One line: open tag, the Base64 form of `definition`'s bytes, close tag.
    static void serializeAndBase64EncodeScreenGeometry(std::wostream& stream, int indent, const std::string& type,
                                                       const std::string& definition);
    /// The element's content, Base64-decoded. An element without content raises
    /// HalvaneParseException with an empty message.
    static std::string extractAndBase64DecodeDefinitionString(const xercesc::DOMNode* element);
    /// The same without reading the bytes as UTF-8 text: binary definitions come back unchanged.
    static std::string extractAndBase64DecodeDefinitionBytes(const xercesc::DOMNode* element);

    /// "Error extracting value from tag <tag>".
    static std::wstring makeParseExceptionMsg(const std::wstring& tag);
};

}  // namespace PlyraScreen
