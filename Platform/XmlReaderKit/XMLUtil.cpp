/*
 * Forwards XML set-up, parsing and string conversion to the Common helpers behind one process-wide
 * instance. The three parse methods differ only in the encoding they accept, and each hands its
 * caller a raw document to release.
 */
#include "XmlReaderKit/XMLUtil.h"

#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Common/XmlParse.h"
#include "Common/XmlText.h"

const char* const XMLUtil::kSourceFile = "XmlReaderKit/XMLUtil.h";

XMLUtil::XMLUtil() = default;

XMLUtil& XMLUtil::getInstance() {
    // A function-local static is constructed on first use, and the language makes that
    // thread-safe.
    static XMLUtil instance;
    return instance;
}

void XMLUtil::initializeXML() {
    Common::Xml::ensureInitialized();
}

xercesc::DOMDocument* XMLUtil::parse(const std::u16string& utf16, const char*) {
    // UTF-16 input is converted to UTF-8 first; the source id is ignored.
    return Common::Xml::parseText(std::string_view(Common::utf16ToUtf8(utf16))).release();
}

xercesc::DOMDocument* XMLUtil::parseWide(const std::wstring& text) {
    return Common::Xml::parseText(std::wstring_view(text)).release();
}

xercesc::DOMDocument* XMLUtil::parseUtf8(const std::string& text) {
    return Common::Xml::parseText(std::string_view(text)).release();
}

std::u16string XMLUtil::toXMLCh(const std::wstring& text) {
    return Common::wideToUtf16(text);
}

std::wstring XMLUtil::fromXMLCh(const XMLCh* text) {
    return Common::Xml::toWString(text);
}

std::wstring XMLUtil::requiredAttribute(const xercesc::DOMElement* element, const std::wstring& name,
                                        const std::wstring& messageWhenMissing) {
    if (element) {
        if (auto value = Common::Xml::attribute(*element, name))
            return *value;
    }
    // Reached for a null element and for an absent attribute alike.
    throw HalvaneParseException(kSourceFile, kSourceLine, messageWhenMissing);
}
