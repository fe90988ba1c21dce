#pragma once

#include "XmlReaderKit/Export.h"
#include <xercesc/dom/DOM.hpp>
#include <string>

/// The XML entry points of the system: the parser set-up once per process, and parsing of
/// outside text (documents, the clipboard, device XML) with the safe settings: no DTD is
/// loaded, no external entity is resolved, a DOCTYPE is refused, entity expansion is bounded.
class PLATFORMXMLREADERKIT_EXPORT XMLUtil {
public:
    static XMLUtil& getInstance();

    /// Makes the XML parser ready for use; later calls do nothing. Safe from any thread.
    void initializeXML();

    /// Parses UTF-16 text into a new document, which the caller releases (document->release()).
    /// Malformed text, or a DOCTYPE, raises HalvaneParseException with line and column.
    /// `sourceId` names the text for the caller's own messages; the parser's carry the position.
    xercesc::DOMDocument* parse(const std::u16string& utf16, const char* sourceId = "tmpSrc");
    xercesc::DOMDocument* parseWide(const std::wstring& text);
    xercesc::DOMDocument* parseUtf8(const std::string& text);

    static std::u16string toXMLCh(const std::wstring& text);
    static std::wstring fromXMLCh(const XMLCh* text);

    /// The attribute's value; HalvaneParseException(kSourceFile, kSourceLine, messageWhenMissing)
    /// when the element is null or lacks it.
    static std::wstring requiredAttribute(const xercesc::DOMElement* element, const std::wstring& name,
                                          const std::wstring& messageWhenMissing);

    /// The source location the required-attribute failures name.
    static const char* const kSourceFile;
    static constexpr int kSourceLine = 144;

private:
    XMLUtil();
};
