/*
 * Checks the XML helpers in both directions: text that is escaped must read back unchanged,
 * attributes must convert or raise the caller's message, and input that must not be read has to
 * end in a HalvaneParseException. Most cases hand a short literal to parseText and look at the
 * tree through the node helpers, so the returned document has to stay in a local for as long as
 * its elements are used. Two cases go further: one drives a Xerces parser directly after harden,
 * the other parses in a child process whose address space is limited.
 */
#include "Common/HalvaneException.h"
#include "Common/XmlParse.h"
#include "Common/XmlText.h"

#include <gtest/gtest.h>
#include <xercesc/framework/MemBufInputSource.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

using namespace Common::Xml;

TEST(XmlText, EscapesTheFiveReservedCharacters) {
    // The explicit view types pick the overload: wide text gives wide output, narrow text gives
    // narrow output.
    EXPECT_EQ(escape(std::wstring_view(L"a\"b&c'd<e>f")), L"a&quot;b&amp;c&apos;d&lt;e&gt;f");
    EXPECT_EQ(escape(std::string_view("<&>")), "&lt;&amp;&gt;");
    EXPECT_EQ(escape(std::wstring_view(L"plain")), L"plain");
}

TEST(XmlText, EscapesTabsAndLineBreaksAsCharacterReferencesThatReadBackAsTheyWere) {
    // Each character gets its own reference, so a CR LF pair becomes two references and neither
    // half is lost when the text is read back. Spaces and non-ASCII letters pass through.
    EXPECT_EQ(escape(std::wstring_view(L"1\n2\t3\r4")), L"1&#10;2&#9;3&#13;4");
    EXPECT_EQ(escape(std::string_view("\r\n\t")), "&#13;&#10;&#9;");
    EXPECT_EQ(escape(std::wstring_view(L"a b\u00e9")), L"a b\u00e9");
    // Written as an attribute value and as an element text, both come back unchanged (a raw
    // line break in an attribute value would read as a space, a raw CR LF as one line feed).
    const std::wstring value = L"S\nT\t\"x\"\r\nend\r";
    // The joined string is a temporary that lives until the end of this statement, which is long
    // enough for the view passed to parseText.
    const DocumentPtr document =
        parseText(std::wstring_view(L"<a v=\"" + escape(value) + L"\">" + escape(value) + L"</a>"));
    EXPECT_EQ(attribute(*document->getDocumentElement(), L"v"), value);
    EXPECT_EQ(textContent(*document->getDocumentElement()), value);
}

TEST(XmlText, BooleansIgnoreLetterCaseAndFallBackToTheDefault) {
    struct Case {
        const wchar_t* text;
        bool defaultValue;
        bool result;
    };
    // For each recognised word the default is the opposite of the result, so a word that wrongly
    // fell back to the default would fail. The row with a leading space shows that the text is not
    // trimmed.
    const Case cases[] = {
        {L"true", false, true}, {L"TRUE", false, true}, {L"t", false, true},      {L"1", false, true},
        {L"Yes", false, true},  {L"y", false, true},    {L"false", true, false},  {L"F", true, false},
        {L"0", true, false},    {L"no", true, false},   {L"N", true, false},      {L"", true, true},
        {L"", false, false},    {L"maybe", true, true}, {L" true", false, false},
    };
    for (const auto& c : cases) {
        // The index comes from the element's address, so the loop has to bind by reference; a copy
        // would not lie inside the array.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(parseBool(c.text, c.defaultValue), c.result);
    }
    EXPECT_STREQ(boolText(true), L"true");
    EXPECT_STREQ(boolText(false), L"false");
}

TEST(XmlText, RequiredAttributesRaiseTheCallersMessage) {
    auto doc = parseText(std::string_view("<InputWindowPosition x=\"12\" w=\"abc\" d=\"2.5\" b=\"yes\"/>"));
    const auto& element = *doc->getDocumentElement();
    // The message is needed just when the attribute is absent, so these calls on present
    // attributes must not raise it.
    EXPECT_EQ(requiredIntAttribute(element, L"x", L"unused"), 12);
    EXPECT_EQ(requiredIntAttribute(element, L"w", L"unused"), 0);  // no digits read as 0
    EXPECT_DOUBLE_EQ(requiredDoubleAttribute(element, L"d", L"unused"), 2.5);
    EXPECT_TRUE(boolAttribute(element, L"b", false));
    EXPECT_TRUE(boolAttribute(element, L"missing", true));
    EXPECT_FALSE(attribute(element, L"y").has_value());
    try {
        // The message is built from the element and attribute names, here "InputWindowPosition"
        // and "y" joined by "::". FAIL on the next line catches a call that returns normally.
        requiredAttribute(element, L"y", notSpecifiedMessage(nodeName(element), L"y"));
        FAIL() << "no exception";
    } catch (const HalvaneParseException& e) {
        EXPECT_EQ(e.getMessage(), L"InputWindowPosition::y not specified");
        // The place names the file within the tree, the same on every machine that builds it.
        EXPECT_EQ(e.getFile(), "Framework/Common/XmlText.cpp");
        EXPECT_EQ(e.fullMessageUtf8().find(PLYRA_SOURCE_DIR), std::string::npos) << e.fullMessageUtf8();
    }
}

TEST(XmlParse, ReadsElementsAndText) {
    auto doc = parseText(std::wstring_view(L"<a><b>one \u00e9</b><c/><b>two</b></a>"));
    const auto* root = doc->getDocumentElement();
    const auto* b = firstChildElement(*root, L"b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(textContent(*b), L"one \u00e9");
    // No name is given here, so the next element of any name is taken: c, not the second b.
    const auto* c = nextSiblingElement(*b);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(nodeName(*c), L"c");
    EXPECT_EQ(firstChildElement(*root, L"missing"), nullptr);
    // Serializing gives UTF-8 without an XML declaration, so the single letter U+00E9 comes out as
    // the two bytes C3 A9.
    EXPECT_EQ(serialize(*b), "<b>one \xc3\xa9</b>");
}

TEST(XmlParse, RefusesMalformedTextWithAPosition) {
    try {
        parseText(std::string_view("<a><b></a>"));
        FAIL() << "no exception";
    } catch (const HalvaneParseException& e) {
        EXPECT_NE(e.getMessage().find(L"line 1"), std::wstring::npos);
    }
    EXPECT_THROW(parseText(std::string_view("")), HalvaneParseException);
    EXPECT_THROW(parseText(std::string_view("just text")), HalvaneParseException);
}

TEST(XmlParse, RefusesDocumentTypesAndExternalEntities) {
    const auto secret = std::filesystem::temp_directory_path() / "plyra-xml-secret.txt";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the parse starts and a missing file cannot explain the refusal.
    std::ofstream(secret) << "SECRET";
    const std::string external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + secret.string() + "\">]>\n<a>&x;</a>";
    EXPECT_THROW(parseText(std::string_view(external)), HalvaneParseException);
    // The entity expands to just 8 times "lol", 24 characters, and needs no file. The refusal
    // therefore comes from the document type itself and not from the size of the expansion.
    const std::string laughs = "<!DOCTYPE a [<!ENTITY l \"lol\"><!ENTITY l2 \"&l;&l;&l;&l;&l;&l;&l;&l;\">]><a>&l2;</a>";
    EXPECT_THROW(parseText(std::string_view(laughs)), HalvaneParseException);
    std::filesystem::remove(secret);
}

// A parser made elsewhere and hardened does not fetch an external entity even when the
// document type is allowed through.
TEST(XmlParse, HardenedParserDoesNotResolveExternalEntities) {
    // Xerces has to be initialised before a parser object is constructed; parseText is not called
    // here, so the test does it itself.
    ensureInitialized();
    const auto secret = std::filesystem::temp_directory_path() / "plyra-xml-secret2.txt";
    std::ofstream(secret) << "SECRET";
    const std::string text = "<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + secret.string() + "\">]><a>&x;</a>";
    xercesc::XercesDOMParser parser;
    harden(parser);
    // The last argument tells the source not to adopt the buffer, so text keeps ownership and must
    // outlive the parse.
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "t", false);
    bool leaked = false;
    // Both a throw and a finished tree are acceptable outcomes; what counts is that the file's
    // content does not appear in the text.
    try {
        parser.parse(source);
        if (auto* doc = parser.getDocument(); doc && doc->getDocumentElement())
            leaked = textContent(*doc->getDocumentElement()).find(L"SECRET") != std::wstring::npos;
    } catch (...) {
    }
    EXPECT_FALSE(leaked);
    std::filesystem::remove(secret);
}

TEST(XmlParse, AParserThatRunsOutOfMemoryRaisesAParseError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a limit on the address space does not go with the sanitizers' shadow memory";
#else
    // The parser's own out-of-memory exception is no XMLException: it must not escape the parse.
    const auto parseWithoutMemory = [] {
        // Four million elements of 10 characters make about 40 MB. The string is built before the
        // limit is set, so it is the parse that runs short and not this loop.
        std::string text = "<r>";
        for (int i = 0; i < 4'000'000; ++i)
            text += "<a b=\"c\"/>";
        text += "</r>";
        parseText(std::string_view("<warm/>"));  // the parser is set up before the limit
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        // The limit is the current address space plus 16 MiB. With 25,000 pages of 4096 bytes that
        // is 102,400,000 + 16,777,216 = 119,177,216 bytes.
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t(16) << 20);
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return false;
        try {
            parseText(std::string_view(text));
        } catch (const HalvaneParseException& e) {
            return e.getMessage() == L"XML error: out of memory";
        }
        return false;
    };
    // The statement runs in a child process, so the lowered limit, which includes the hard limit,
    // does not reach the other tests. _Exit ends the child without running exit handlers or static
    // destructors under that limit.
    EXPECT_EXIT(std::_Exit(parseWithoutMemory() ? 0 : 1), testing::ExitedWithCode(0), "");
#endif
}
