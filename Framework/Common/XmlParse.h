#pragma once

#include "Common/Export.h"
#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <memory>
#include <string>
#include <string_view>

// Parsing XML that comes from outside (files, the clipboard, devices) with the safe
// settings: no DTD is loaded, no external entity is resolved, entity expansion is bounded.
namespace Common::Xml {

/// Initialises the XML parser for this library, once; later calls do nothing. Safe from any thread.
COMMON_LOCAL void ensureInitialized();

/// Applies the safe settings to a DOM parser made elsewhere.
COMMON_LOCAL void harden(xercesc::DOMLSParser& parser);
COMMON_LOCAL void harden(xercesc::XercesDOMParser& parser);

struct COMMON_LOCAL DocumentDeleter {
    void operator()(xercesc::DOMDocument* document) const {
        if (document)
            document->release();
    }
};
using DocumentPtr = std::unique_ptr<xercesc::DOMDocument, DocumentDeleter>;

/// Parses XML text (UTF-8) into a document the caller owns. A DOCTYPE is refused. Malformed
/// text raises HalvaneParseException with the parser's message, line and column; so does every
/// exception the parser raises (its running out of memory included).
COMMON_LOCAL DocumentPtr parseText(std::string_view utf8);
COMMON_LOCAL DocumentPtr parseText(std::wstring_view text);
/// Parses an XML file the same way; a file that cannot be read raises HalvaneParseException.
COMMON_LOCAL DocumentPtr parseFile(const std::string& path);

/// Writes a node (and its children) as UTF-8 text, without an XML declaration.
COMMON_LOCAL std::string serialize(const xercesc::DOMNode& node);

}  // namespace Common::Xml
