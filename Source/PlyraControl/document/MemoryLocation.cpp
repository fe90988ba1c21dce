/*
 * Turns a Configuration element's attributes into slot numbers and a name, and writes them back as
 * XML. The node constructor starts from the invalid values and overwrites them one by one, so a
 * node it turns away still yields a complete object.
 */
#include "PlyraControl/document/MemoryLocation.h"

#include "Common/Format.h"
#include "Common/Numbers.h"
#include "Common/XmlText.h"

#include <xercesc/dom/DOM.hpp>

namespace PlyraControl {

const MemoryLocation MemoryLocation::kInvalidMemoryLocation(-1, -1, -1, L"Plyra");
const MemoryLocation MemoryLocation::kDisableMemoryLocation(-2, -2, -2, L"Plyra");

MemoryLocation::MemoryLocation(int warpLocation, int blendLocation, int blackLevelLocation, const std::wstring& name)
    : m_warp(warpLocation), m_blend(blendLocation), m_blackLevel(blackLevelLocation), m_name(name) {}

MemoryLocation::MemoryLocation(const xercesc::DOMNode* node) : MemoryLocation(-1, -1, -1, L"Plyra") {
    if (!node || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE || !node->hasAttributes())
        return;
    // The ELEMENT_NODE test above is what makes this downcast valid.
    const auto& element = static_cast<const xercesc::DOMElement&>(*node);
    m_name = Common::Xml::requiredAttribute(element, L"Name", L"Configuration name missing");
    m_warp =
        Common::parseInt(Common::Xml::requiredAttribute(element, L"WarpLocation", L"Configuration location missing"));
    m_blend =
        Common::parseInt(Common::Xml::requiredAttribute(element, L"BlendLocation", L"Configuration location missing"));
    // Without the attribute the -1 from the delegated constructor stays, and
    // isBlackLevelLocationValid() gives false.
    if (const auto blackLevel = Common::Xml::attribute(element, L"BlackLevelLocation"))
        m_blackLevel = Common::parseInt(*blackLevel);
}

std::wstring MemoryLocation::toXml() const {
    return formatWString(
        L"<Configuration Name=\"%s\" WarpLocation=\"%d\" BlendLocation=\"%d\" BlackLevelLocation=\"%d\">\n",
        Common::Xml::escape(std::wstring_view(m_name)), m_warp, m_blend, m_blackLevel);
}

}  // namespace PlyraControl
