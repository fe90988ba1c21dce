/*
 * Reads and writes XML elements whose text is a list of point lines. A reader checks its node
 * once, on construction; later calls take attributes and points from that element and turn bad
 * input into a HalvaneParseException. The append functions add to the end of the caller's string,
 * so the caller must call them in document order: start tag, point lines, end tag.
 */
#include "Transforms/detail/XmlForms.h"

#include "Common/Numbers.h"
#include "Common/Tokens.h"

#include "Common/HalvaneException.h"
#include "Common/XmlText.h"

#include <unordered_set>

using namespace xercesc;

namespace Halvane::Transforms::detail {

PointElementReader::PointElementReader(const DOMNode* node, std::wstring tag) : m_tag(std::move(tag)) {
    if (!node || node->getNodeType() != DOMNode::ELEMENT_NODE || Common::Xml::nodeName(*node) != m_tag)
        HALVANE_THROW(HalvaneParseException, L"Failed to parse xml into " + m_tag);
    // The cast relies on the node type check above. The element is borrowed, so its document must
    // outlive this reader.
    m_element = static_cast<const DOMElement*>(node);
}

void PointElementReader::fail(const std::wstring& message) const {
    HALVANE_THROW(HalvaneParseException, message);
}

int PointElementReader::wholeAttribute(std::wstring_view name, int minimum, int maximum) const {
    const std::wstring qualified = m_tag + L"::" + std::wstring(name);
    const auto text = Common::Xml::attribute(*m_element, name);
    if (!text)
        fail(qualified + L" not specified");
    int value = 0;
    // The failing cases need no break because fail() always throws.
    switch (Common::parseWholeNumber(*text, value)) {
    case Common::WholeNumber::NotWhole: fail(qualified + L" is not a whole number");
    case Common::WholeNumber::OutOfRange: fail(qualified + L" out of range");
    case Common::WholeNumber::Ok: break;
    }
    if (value < minimum || value > maximum)
        fail(qualified + L" out of range");
    return value;
}

bool PointElementReader::boolAttribute(std::wstring_view name, bool defaultValue) const {
    return Common::Xml::boolAttribute(*m_element, name, defaultValue);
}

// Line breaks carry no meaning here: the text is cut into tokens and regrouped by count alone.
// `count` must not be negative, and `numbers` must fit the four slots of PointLine::values.
std::vector<PointLine> PointElementReader::pointLines(int count, int numbers, bool withUids) const {
    const std::wstring text = Common::Xml::textContent(*m_element);
    const std::vector<std::wstring_view> tokens = Common::splitTokens(text);
    const std::size_t perPoint = static_cast<std::size_t>(numbers) + (withUids ? 1 : 0);
    if (tokens.size() != perPoint * static_cast<std::size_t>(count)) {
        std::wstring message = m_tag + L": expected ";
        Common::appendInt(message, count);
        message += L" points, found ";
        // Integer division reports complete points only: with 4 numbers and an identifier per
        // point, 14 tokens for 3 expected points (15 tokens) give "found 2".
        Common::appendInt(message, static_cast<long long>(tokens.size() / perPoint));
        fail(message);
    }
    std::vector<PointLine> lines(static_cast<std::size_t>(count));
    // The set holds views into `text`, which stays alive and unchanged until the method returns.
    std::unordered_set<std::wstring_view> seen;
    for (std::size_t p = 0; p < lines.size(); ++p) {
        const std::wstring_view* token = &tokens[p * perPoint];
        for (int k = 0; k < numbers; ++k) {
            if (!Common::parseFloatToken(token[k], lines[p].values[static_cast<std::size_t>(k)]))
                fail(m_tag + L": invalid number '" + std::wstring(token[k]) + L"'");
        }
        if (withUids) {
            const std::wstring_view uid = token[numbers];
            if (!seen.insert(uid).second)
                fail(m_tag + L": duplicate identifier '" + std::wstring(uid) + L"'");
            // The identifier is copied because the view would dangle once `text` is destroyed.
            lines[p].uid = std::wstring(uid);
        }
    }
    return lines;
}

void appendStartTag(std::wstring& out, int indent, const std::wstring& tag,
                    std::initializer_list<std::pair<const wchar_t*, long long>> attributes, bool withUids) {
    appendTabs(out, indent);
    out += L'<';
    out += tag;
    for (const auto& attribute : attributes) {
        out += L' ';
        out += attribute.first;
        out += L"=\"";
        // Values are integers, so they need no escaping; tag and attribute names are written as
        // given.
        Common::appendInt(out, attribute.second);
        out += L'"';
    }
    out += withUids ? L" uids=\"true\">\n" : L">\n";
}

void appendEndTag(std::wstring& out, int indent, const std::wstring& tag) {
    appendTabs(out, indent);
    out += L"</";
    out += tag;
    out += L">\n";
}

void appendPointLine(std::wstring& out, int indent, std::initializer_list<float> numbers, const std::wstring* uid) {
    appendTabs(out, indent);
    bool first = true;
    for (float number : numbers) {
        if (!first)
            out += L' ';
        first = false;
        Common::appendFloat(out, number);
    }
    if (uid) {
        out += L' ';
        appendUid(out, *uid);
    }
    out += L'\n';
}

void appendTabs(std::wstring& out, int count) {
    // Without this test a negative count would turn into a huge unsigned length.
    if (count > 0)
        out.append(static_cast<std::size_t>(count), L'\t');
}

void appendUid(std::wstring& out, const std::wstring& uid) {
    out += Common::Xml::escape(uid);
}

}  // namespace Halvane::Transforms::detail
