/*
 * Converts XML text and nodes into plain values, replacing missing or unusable input by a default
 * instead of failing. The number readers build on each other: floatNumber() first removes
 * non-finite values through finiteNumber(), then limits the range with saturatedFloat().
 * findPastedElement() parses a text and leaves the search to findInFirstChildChain().
 */
#include "PlyraControl/blend/XmlValues.h"

#include "Common/HalvaneException.h"
#include "Common/Numbers.h"
#include "Common/XmlText.h"

#include <cfloat>
#include <cmath>

using namespace xercesc;

namespace PlyraControl::XmlValues {

double finiteNumber(std::wstring_view text) {
    const double value = Common::parseDouble(text);
    return std::isfinite(value) ? value : 0.0;
}

float saturatedFloat(double value) {
    // NaN must be caught first, as it would pass both range tests and reach the cast.
    if (std::isnan(value))
        return 0.0f;
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}

float floatNumber(std::wstring_view text) {
    // An infinity has become 0 before it could saturate, while a finite 1e39 gives FLT_MAX.
    return saturatedFloat(finiteNumber(text));
}

int intAttribute(const DOMElement& element, std::wstring_view name) {
    const auto value = Common::Xml::attribute(element, name);
    return value ? Common::parseInt(*value) : 0;
}

std::wstring firstChildText(const DOMNode& node) {
    const DOMNode* child = node.getFirstChild();
    return child ? Common::Xml::toWString(child->getNodeValue()) : std::wstring();
}

double scaleFromWrittenSize(int own, int written) {
    if (written <= 0)
        return 1.0;
    // An own size of 1920 and a written size of 960 give 2.0; the casts prevent integer division.
    return static_cast<double>(own) / static_cast<double>(written);
}

DOMNode* findInFirstChildChain(const DOMDocument& document, std::wstring_view name) {
    const Common::Xml::XStr wanted(name);
    // In <a><b/><c><d/></c></a> this finds c but not d, because only the first child b is
    // descended into. A text node as first child ends the descent after its siblings.
    for (DOMNode* level = document.getDocumentElement(); level; level = level->getFirstChild()) {
        for (DOMNode* node = level; node; node = node->getNextSibling()) {
            if (XMLString::equals(node->getNodeName(), wanted.get()))
                return node;
        }
    }
    return nullptr;
}

DOMElement* findPastedElement(const std::wstring& text, std::wstring_view name, Common::Xml::DocumentPtr& document) {
    try {
        document = Common::Xml::parseText(std::wstring_view(text));
    } catch (const HalvaneParseException&) {
        return nullptr;
    }
    DOMNode* node = findInFirstChildChain(*document, name);
    // The search compares names only, so the node type is checked before the cast.
    return node && node->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(node) : nullptr;
}

bool booleanValue(const DOMNode* node, bool defaultValue) {
    if (!node || !node->getNodeValue())
        return defaultValue;
    return Common::Xml::parseBool(Common::Xml::toWString(node->getNodeValue()), defaultValue);
}

float clampNaNSafe(float value, float low, float high) {
    // Comparisons with NaN are false, so the negated test sends it to low.
    if (!(value > low))
        return low;
    return value < high ? value : high;
}

double clampNaNSafe(double value, double low, double high) {
    if (!(value > low))
        return low;
    return value < high ? value : high;
}

}  // namespace PlyraControl::XmlValues
