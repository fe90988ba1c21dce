#pragma once

#include "Common/XmlParse.h"

#include <sstream>
#include <string>

namespace TransformsTest {

/// A parsed XML text whose document element the readers are given.
struct COMMON_LOCAL ParsedXml {
    explicit ParsedXml(const std::wstring& text) : document(Common::Xml::parseText(text)) {}
    const xercesc::DOMElement* root() const { return document->getDocumentElement(); }
    Common::Xml::DocumentPtr document;
};

/// What a writer with the signature (stream, indent, inner) writes.
template <typename Writer>
std::wstring written(const Writer& writer, int indent, bool inner) {
    std::wostringstream out;
    writer.toXml(out, indent, inner);
    return out.str();
}

} // namespace TransformsTest
