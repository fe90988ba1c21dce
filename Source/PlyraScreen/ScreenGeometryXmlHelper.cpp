/*
 * Writes and reads the document element that holds a screen. The writing side splits into open and
 * close tags, which must be called with the same hasChildren value so that line feeds and
 * indentation fit together. Mesh definitions travel as Base64 text between the two tags, and the
 * extract methods reverse that step.
 */
#include "PlyraScreen/ScreenGeometryXmlHelper.h"

#include "PlyraScreen/XmlHelper.h"
#include "Common/Base64.h"
#include "Common/Format.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"

namespace PlyraScreen {

namespace {

// The source name and line that an empty definition element has always been reported with.
constexpr const char* kDefinitionSourceName = "Framework/CXX/Common/XmlHelper";
// A fixed number instead of __LINE__, so the reported position does not move when this code is
// edited.
constexpr int kEmptyDefinitionLine = 378;

}  // namespace

const std::wstring& ScreenGeometryXmlHelper::rootNodeName() {
    // Built on first use, so other static initialisers can call this; the returned reference stays
    // valid until static objects are destroyed.
    static const std::wstring name = L"ScreenGeometry";
    return name;
}

const std::wstring& ScreenGeometryXmlHelper::classTypeNodeName() {
    static const std::wstring name = L"ClassType";
    return name;
}

void ScreenGeometryXmlHelper::serializeOpenTag(std::wostream& stream, int indent, const std::string& type,
                                               bool hasChildren) {
    std::wstring text = L"<" + rootNodeName() + L" " + classTypeNodeName() + L"=\"" + Common::utf8ToWide(type) + L"\">";
    if (hasChildren)
        text += L"\n";
    XmlHelper::writeIndented(indent, stream, text);
}

void ScreenGeometryXmlHelper::serializeCloseTag(std::wostream& stream, int indent, bool hasChildren) {
    const std::wstring text = L"</" + rootNodeName() + L">\n";
    // Without children the tag is written at level 0, because indentation here would land inside
    // the element's text, right after its content.
    XmlHelper::writeIndented(hasChildren ? indent : 0, stream, text);
}

void ScreenGeometryXmlHelper::serializeOpenTagHasChildren(std::wostream& stream, int indent, const std::string& type) {
    serializeOpenTag(stream, indent, type, true);
}

void ScreenGeometryXmlHelper::serializeOpenTagNoChildren(std::wostream& stream, int indent, const std::string& type) {
    serializeOpenTag(stream, indent, type, false);
}

void ScreenGeometryXmlHelper::serializeCloseTagHasChildren(std::wostream& stream, int indent) {
    serializeCloseTag(stream, indent, true);
}

void ScreenGeometryXmlHelper::serializeCloseTagNoChildren(std::wostream& stream, int indent) {
    serializeCloseTag(stream, indent, false);
}

void ScreenGeometryXmlHelper::serializeAndBase64EncodeScreenGeometry(std::wostream& stream, int indent,
                                                                     const std::string& type,
                                                                     const std::string& definition) {
    serializeOpenTagNoChildren(stream, indent, type);
    // Base64 output is plain ASCII, so widening it changes no character. No line feed is added
    // around it, since the no-children tags keep everything on one line.
    stream << Common::utf8ToWide(Common::base64Encode(definition));
    serializeCloseTagNoChildren(stream, indent);
}

std::string ScreenGeometryXmlHelper::extractAndBase64DecodeDefinitionString(const xercesc::DOMNode* element) {
    // An element without child nodes is rejected before its text is read, so a missing definition
    // raises an error instead of coming back as an empty string.
    if (!element->hasChildNodes())
        throw HalvaneParseException(kDefinitionSourceName, kEmptyDefinitionLine, L"");
    const std::wstring text = XmlHelper::getNodeText(element);
    // The decoded bytes pass through wide text and back to UTF-8, which suits text definitions.
    // Binary ones need extractAndBase64DecodeDefinitionBytes, which skips that round trip.
    return Common::wideToUtf8(XmlHelper::base64DecodeWide(text));
}

std::string ScreenGeometryXmlHelper::extractAndBase64DecodeDefinitionBytes(const xercesc::DOMNode* element) {
    if (!element->hasChildNodes())
        throw HalvaneParseException(kDefinitionSourceName, kEmptyDefinitionLine, L"");
    return Common::base64Decode(Common::wideToUtf8(XmlHelper::getNodeText(element)));
}

std::wstring ScreenGeometryXmlHelper::makeParseExceptionMsg(const std::wstring& tag) {
    return formatWString(L"Error extracting value from tag %s", tag);
}

}  // namespace PlyraScreen
