#pragma once

#include "Common/Numbers.h"
#include "Common/XmlParse.h"

#include <string>

namespace BlendTest {

/// A parsed XML text; element() is its document element.
struct COMMON_LOCAL ParsedXml {
    explicit ParsedXml(const std::wstring& text) : document(Common::Xml::parseText(std::wstring_view(text))) {}
    xercesc::DOMElement* element() const { return document->getDocumentElement(); }
    Common::Xml::DocumentPtr document;
};

/// What a writer taking a wide stream writes.
template <typename Writer>
std::wstring written(Writer&& writer) {
    Common::CWStringStream out;
    writer(out);
    return out.str();
}

} // namespace BlendTest
