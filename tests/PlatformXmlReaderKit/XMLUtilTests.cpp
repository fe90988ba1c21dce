/*
 * Checks the XML helper that turns wide, UTF-8 and UTF-16 text into Xerces documents and reads
 * attributes from them. Parsing goes through one shared instance, while the conversions and
 * attribute lookups are static. Text that is malformed, empty or carries a doctype must end in a
 * HalvaneParseException and not in a document.
 */
#include "XmlReaderKit/XMLUtil.h"
#include "Common/HalvaneException.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// A parsed document belongs to the caller and is given back through Xerces' own release(), not
// through delete.
struct Release {
    void operator()(xercesc::DOMDocument* document) const { document->release(); }
};
using Document = std::unique_ptr<xercesc::DOMDocument, Release>;

}  // namespace

TEST(XMLUtil, ParsesTextInEachEncodingAfterInitialisation) {
    auto& util = XMLUtil::getInstance();
    EXPECT_EQ(&util, &XMLUtil::getInstance());
    util.initializeXML();
    // A repeated initialisation must be harmless.
    util.initializeXML();

    Document wide(util.parseWide(L"<device UID=\"Q6M-00:11\" name=\"Caf\u00e9\"/>"));
    Document utf8(util.parseUtf8("<device UID=\"Q6M-00:11\" name=\"Caf\xc3\xa9\"/>"));
    Document utf16(util.parse(u"<device UID=\"Q6M-00:11\" name=\"Caf\u00e9\"/>"));
    for (auto* document : {wide.get(), utf8.get(), utf16.get()}) {
        ASSERT_NE(document, nullptr);
        const auto* root = document->getDocumentElement();
        EXPECT_EQ(XMLUtil::requiredAttribute(root, L"name", L"unused"), L"Caf\u00e9");
        EXPECT_EQ(XMLUtil::fromXMLCh(root->getTagName()), L"device");
    }
    // This character lies outside the 16-bit range: it is one wchar_t on Linux but the surrogate
    // pair D83D DE00 in UTF-16.
    EXPECT_EQ(XMLUtil::toXMLCh(L"a\U0001F600"), u"a\U0001F600");
    EXPECT_EQ(XMLUtil::fromXMLCh(nullptr), L"");
}

TEST(XMLUtil, MissingRequiredAttributesNameTheSharedHeaderAndLine) {
    // The loop tries an element without the attribute and then no element at all; both must fail
    // with the caller's message and the same place.
    Document document(XMLUtil::getInstance().parseUtf8("<device type=\"OFP\"/>"));
    for (const xercesc::DOMElement* element :
         {document->getDocumentElement(), static_cast<xercesc::DOMElement*>(nullptr)}) {
        try {
            XMLUtil::requiredAttribute(element, L"password", L"Device password is invalid");
            FAIL() << "no exception";
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(e.getMessage(), L"Device password is invalid");
            EXPECT_EQ(e.getFile(), "XmlReaderKit/XMLUtil.h");
            EXPECT_EQ(e.getLine(), 144);
        }
    }
}

TEST(XMLUtil, RefusesDoctypesExternalEntitiesAndMalformedText) {
    const auto secret = std::filesystem::temp_directory_path() / "plyra-xmlutil-secret.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // parser could reach for it.
    std::ofstream(secret) << "SECRET";
    const std::string external = "<?xml version=\"1.0\"?>\n<!DOCTYPE device [<!ENTITY x SYSTEM \"file://" +
                                 secret.string() + "\">]>\n<device UID=\"&x;\"/>";
    // Entity b repeats a ten times, so "&b;" would grow to 100 characters if entities were
    // expanded.
    const std::string expansion =
        "<!DOCTYPE a [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><a>&b;</a>";
    for (const std::string& text : {external, expansion, std::string("<device><id></device>"), std::string("")}) {
        SCOPED_TRACE(text);
        try {
            Document document(XMLUtil::getInstance().parseUtf8(text));
            FAIL() << "parsed";
        } catch (const HalvaneParseException& e) {
            // The message must not carry text from the file that the entity points to.
            EXPECT_EQ(e.getMessage().find(L"SECRET"), std::wstring::npos);
        }
    }
    EXPECT_THROW(Document(XMLUtil::getInstance().parse(u"<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/x.dtd\"><a/>")),
                 HalvaneParseException);
    std::filesystem::remove(secret);
}
