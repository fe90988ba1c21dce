/*
 * Reads a named picture from an XML element and writes it back in the same form. The image text is
 * held as bytes, widened to one character per byte for writing and narrowed again on reading.
 * Reading trims the white space around it, which removes the line feeds that writing adds.
 */
#include "PlyraControl/warp/WarpBackgroundImage.h"

#include "Common/Format.h"
#include "Common/HalvaneException.h"
#include "Common/XmlText.h"

#include <xercesc/dom/DOM.hpp>

using namespace xercesc;

namespace {

bool isXmlSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

}  // namespace

WarpBackgroundImage::WarpBackgroundImage(const std::wstring& name, const std::string& imageText, int width, int height)
    : m_name(name), m_imageText(imageText), m_height(height), m_width(width) {}

WarpBackgroundImage::WarpBackgroundImage(const DOMNode* node) : m_height(0), m_width(0) {
    // The type test must precede the cast below, since static_cast checks nothing at run time.
    if (!node || node->getNodeType() != DOMNode::ELEMENT_NODE)
        HALVANE_THROW(HalvaneParseException, L"Warp background image name not specified");
    const auto& element = static_cast<const DOMElement&>(*node);
    m_name = Common::Xml::requiredAttribute(element, L"Name", L"Warp background image name not specified");
    m_width = Common::Xml::requiredIntAttribute(element, L"Width", L"Warp background image width not specified");
    m_height = Common::Xml::requiredIntAttribute(element, L"Height", L"Warp background image height not specified");
    // An element without a child is accepted and leaves the image text empty.
    if (const DOMNode* first = element.getFirstChild()) {
        // The line breaks and indentation the document puts around the text are not part of
        // it, so the text does not grow with every save.
        const std::wstring text = Common::Xml::textContent(*first);
        size_t begin = 0;
        size_t end = text.size();
        // For "\nAB\n" begin stops at 1 and end at 3, leaving "AB". Text of white space alone
        // brings begin up to end, so the second loop stops at once.
        while (begin < end && isXmlSpace(text[begin]))
            ++begin;
        while (end > begin && isXmlSpace(text[end - 1]))
            --end;
        m_imageText.reserve(end - begin);
        for (size_t i = begin; i < end; ++i)
            m_imageText.push_back(static_cast<char>(static_cast<unsigned char>(text[i] & 0xFF)));
    }
}

WarpBackgroundImage::~WarpBackgroundImage() = default;

std::wstring WarpBackgroundImage::toXml() const {
    std::wstring text = formatWString(L"<WarpBackgroundImage Name=\"%s\" Width=\"%d\" Height=\"%d\">\n",
                                      Common::Xml::escape(std::wstring_view(m_name)), m_width, m_height);
    std::wstring image;
    image.reserve(m_imageText.size());
    // The step through unsigned char keeps bytes above 127 positive: 0xE9 becomes 233, where a
    // signed char would be sign-extended.
    for (char c : m_imageText)
        image.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    // Escaped as every other text: line breaks inside the image text stay on its one line.
    text += Common::Xml::escape(std::wstring_view(image));
    text += L"\n</WarpBackgroundImage>\n";
    return text;
}
