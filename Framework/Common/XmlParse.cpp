/*
 * Turns XML text into DOM documents that the caller owns, and DOM nodes back into UTF-8 text. The
 * parse functions for UTF-8 text, wide text and files meet in parseBuffer, which initialises
 * Xerces, refuses a DOCTYPE, hardens a fresh parser and turns its errors into
 * HalvaneParseException. Both harden overloads share one process-wide security manager. Xerces
 * must be initialised before a parser or serializer is created, so parseBuffer and serialize begin
 * with ensureInitialized.
 */
#include "Common/XmlParse.h"

#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <fstream>
#include <iterator>
#include <mutex>
#include <new>

using namespace xercesc;

namespace Common::Xml {
namespace {

// The static is built on first use, and the language makes that step thread-safe. Parsers hold the
// returned object by pointer, so it must not be destroyed while one of them lives.
SecurityManager& securityManager() {
    static SecurityManager* manager = [] {
        auto* m = new SecurityManager();  // lives as long as the process: parsers keep a pointer
        m->setEntityExpansionLimit(10000);
        return m;
    }();
    return *manager;
}

// Records the first error; the parser stops at the first fatal error.
class FirstErrorHandler : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException& e) override { record(e); }
    void fatalError(const SAXParseException& e) override { record(e); }
    void resetErrors() override { m_message.clear(); }
    const std::wstring& message() const { return m_message; }

private:
    // Keeps the earliest error, since later ones are often its consequences. The fixed prefix
    // means a recorded message is not empty, so an empty m_message can stand for "no error yet".
    void record(const SAXParseException& e) {
        if (!m_message.empty())
            return;
        m_message = L"XML error at line " + std::to_wstring(e.getLineNumber()) + L", column " +
                    std::to_wstring(e.getColumnNumber()) + L": " + toWString(e.getMessage());
    }
    std::wstring m_message;
};

// A plain byte search that knows nothing of XML structure: the marker also counts inside a comment
// or a CDATA section, and such a text is refused too.
bool hasDoctype(std::string_view text) {
    return text.find("<!DOCTYPE") != std::string_view::npos || text.find("<!doctype") != std::string_view::npos;
}

DocumentPtr parseBuffer(std::string_view utf8) {
    ensureInitialized();
    // Done before parsing, so that a declaration found here does not reach the parser at all.
    if (hasDoctype(utf8))
        HALVANE_THROW(HalvaneParseException, L"XML with a document type declaration is not accepted");

    XercesDOMParser parser;
    harden(parser);
    FirstErrorHandler errors;
    parser.setErrorHandler(&errors);
    // The last argument, false, leaves the bytes with the caller: they are neither copied nor
    // freed here and must stay valid until parse returns.
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(utf8.data()), utf8.size(), "xml-text", false);
    try {
        parser.parse(source);
    } catch (const XMLException& e) {
        HALVANE_THROW(HalvaneParseException, L"XML error: " + toWString(e.getMessage()));
    } catch (const DOMException& e) {
        HALVANE_THROW(HalvaneParseException, L"XML error: " + toWString(e.getMessage()));
    } catch (const SAXException& e) {
        HALVANE_THROW(HalvaneParseException, L"XML error: " + toWString(e.getMessage()));
    } catch (const OutOfMemoryException&) {
        // Not an XMLException: the parser's own memory ran out (a text of extreme nesting).
        HALVANE_THROW(HalvaneParseException, L"XML error: out of memory");
    } catch (const std::bad_alloc&) {
        HALVANE_THROW(HalvaneParseException, L"XML error: out of memory");
    }
    // The handler records errors without throwing, so parse can return normally after malformed
    // text. Without this test a partly built document would be handed out.
    if (parser.getErrorCount() > 0 || !errors.message().empty())
        HALVANE_THROW(HalvaneParseException, errors.message().empty() ? L"XML error" : errors.message());
    // Takes the document away from the parser, which would otherwise destroy it at the end of this
    // function.
    DocumentPtr document(parser.adoptDocument());
    if (!document || !document->getDocumentElement())
        HALVANE_THROW(HalvaneParseException, L"XML text holds no element");
    // Catches a declaration that the byte search cannot see. In a UTF-16 file, for example, each
    // letter of the marker takes two bytes and the search finds no match, while the parser still
    // understands it.
    if (document->getDoctype())
        HALVANE_THROW(HalvaneParseException, L"XML with a document type declaration is not accepted");
    return document;
}

}  // namespace

// Threads that arrive during the first call wait until it has finished. If Initialize throws, the
// flag stays unset and the next call tries again.
void ensureInitialized() {
    static std::once_flag once;
    std::call_once(once, [] { XMLPlatformUtils::Initialize(); });
}

void harden(DOMLSParser& parser) {
    DOMConfiguration* config = parser.getDomConfig();
    config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
    config->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    config->setParameter(XMLUni::fgXercesSkipDTDValidation, true);
    config->setParameter(XMLUni::fgXercesSecurityManager, &securityManager());
    // Setting a parameter that the configuration does not support raises a DOMException, hence the
    // question first.
    if (config->canSetParameter(XMLUni::fgDOMValidate, false))
        config->setParameter(XMLUni::fgDOMValidate, false);
}

void harden(XercesDOMParser& parser) {
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setSkipDTDValidation(true);
    parser.setCreateEntityReferenceNodes(false);
    parser.setSecurityManager(&securityManager());
    // Names stay as written, prefix included: an element "a:b" has the node name "a:b", and
    // lookups by name must use that form.
    parser.setDoNamespaces(false);
}

DocumentPtr parseText(std::string_view utf8) {
    return parseBuffer(utf8);
}

// The temporary UTF-8 string lives until parseBuffer has returned, so the view on it stays valid
// throughout the parse.
DocumentPtr parseText(std::wstring_view text) {
    return parseBuffer(wideToUtf8(text));
}

DocumentPtr parseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        HALVANE_THROW(HalvaneParseException, L"Cannot open XML file " + utf8ToWide(path));
    // Binary mode passes the bytes on unchanged, so the parser sees the file's own encoding and
    // byte order mark. The extra parentheses keep the line from being read as a function
    // declaration.
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseBuffer(content);
}

std::string serialize(const DOMNode& node) {
    ensureInitialized();
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(XStr(L"LS"));
    // Xerces objects are given back through release(), not delete, hence the custom deleters here
    // and on the output.
    std::unique_ptr<DOMLSSerializer, void (*)(DOMLSSerializer*)> writer(
        static_cast<DOMImplementationLS*>(impl)->createLSSerializer(), [](DOMLSSerializer* w) { w->release(); });
    writer->getDomConfig()->setParameter(XMLUni::fgDOMXMLDeclaration, false);
    std::unique_ptr<DOMLSOutput, void (*)(DOMLSOutput*)> output(
        static_cast<DOMImplementationLS*>(impl)->createLSOutput(), [](DOMLSOutput* o) { o->release(); });
    MemBufFormatTarget target;
    output->setByteStream(&target);
    output->setEncoding(XStr(L"UTF-8"));
    writer->write(&node, output.get());
    // Copies by length, before the target and its buffer go out of scope.
    return std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
}

}  // namespace Common::Xml
