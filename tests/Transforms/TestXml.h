#pragma once

#include "Common/HalvaneException.h"
#include "Common/XmlParse.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

/// One row of a reader's error table: the text and the message its reader must raise.
struct ReaderErrorCase {
    const char* name;
    std::wstring text;
    std::wstring message;
};

/// Checks that `read(text)` raises HalvaneParseException with the row's message (and the
/// throw's own source line), for every row.
template <typename Read>
void expectReaderErrors(const std::vector<ReaderErrorCase>& cases, const Read& read) {
    for (const ReaderErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(e.getMessage(), c.message);
            EXPECT_GT(e.getLine(), 0);
        }
    }
}

}  // namespace TransformsTest
