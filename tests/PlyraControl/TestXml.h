#pragma once

#include "Common/HalvaneException.h"
#include "Common/Numbers.h"
#include "Common/XmlParse.h"

#include <gtest/gtest.h>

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

}  // namespace BlendTest

namespace PlyraControlTest {

/// A parsed XML text kept alive with its root element.
struct COMMON_LOCAL ParsedXml {
    explicit ParsedXml(const std::wstring& text) : document(Common::Xml::parseText(std::wstring_view(text))) {}
    const xercesc::DOMElement* root() const { return document->getDocumentElement(); }
    Common::Xml::DocumentPtr document;
};

/// Runs `body` and answers the message of the HalvaneParseException it throws ("" when none).
template <class Body>
std::wstring parseErrorOf(Body body) {
    try {
        body();
    } catch (const HalvaneParseException& e) {
        return e.getMessage();
    }
    ADD_FAILURE() << "no HalvaneParseException";
    return L"";
}

}  // namespace PlyraControlTest
