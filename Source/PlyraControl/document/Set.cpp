/*
 * Builds a projector's set either with default parts or from a Set element, and writes it back as
 * XML. Both constructors leave the warp, the four masks, the blend, the brightness uniformity and
 * the black level non-null, and toXml relies on this by using its parts without a test. The set
 * owns these parts and hands out plain pointers, so replacing a part ends the life of the pointer
 * a caller got earlier. Blend mode and file paths come from the InterSet, which the set only
 * observes.
 */
#include "PlyraControl/document/Set.h"

#include "PlyraControl/blend/BlackLevel.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "PlyraControl/document/InterSet.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/document/TextIndent.h"
#include "Common/Format.h"
#include "Common/HalvaneException.h"
#include "Common/Numbers.h"
#include "Common/XmlText.h"

#include <xercesc/dom/DOM.hpp>

using namespace xercesc;

namespace PlyraControl {

// Used by the constructor for new sets; a Set element without position attributes gets 0, 0
// instead.
const Point<int, 2> Set::DEFAULT_CANVAS_POSITION{-99, -99};

namespace {

const std::wstring kIndent = L"    ";

int leadingNumber(const std::wstring& text) {
    return Common::parseInt(text);
}

// What one child writer produces at level 0, indented into the set.
template <class Write>
std::wstring childText(Write write) {
    Common::CWStringStream out;
    out.exceptions(std::ios::badbit);  // a part that cannot be added fails the save
    write(out);
    return indentAllLines(out.str(), kIndent);
}

// Takes `part` over and destroys the one it replaces; handing back the part held changes nothing.
template <class T>
void replacePart(std::unique_ptr<T>& held, T* part) {
    if (held.get() != part)
        held.reset(part);
}

}  // namespace

Set::Set(const PlyraProjectorUID& uid, const Point<int, 2>& resolution, const std::wstring& name,
         const Point<int, 2>& initialWarpGrid)
    : m_uid(uid), m_resolution(resolution), m_canvasPosition(DEFAULT_CANVAS_POSITION), m_name(name) {
    // The grid is given as (columns, rows), but the warp takes rows first: a grid of (3, 4) is
    // passed as 4, 3.
    m_warp = std::make_unique<ForwardMapRBF>(resolution, initialWarpGrid.y, initialWarpGrid.x);
    // The masks and the blend receive `this` while the set is still being built; parts created
    // further down are null at that moment.
    m_mask = std::make_unique<Mask>(this, resolution, true, Mask::ProjectorMask);
    m_blendMask = std::make_unique<Mask>(this, resolution, true, Mask::BlendMask);
    m_mapperMask = std::make_unique<Mask>(this, resolution, true, Mask::MapperMask);
    m_screenMask = std::make_unique<Mask>(this, resolution, true, Mask::ScreenMask);
    m_blackLevel = std::make_unique<BlackLevel>();
    m_blend = std::make_unique<Blend>(this, resolution);
    m_brightnessUniformity = std::make_unique<BrightnessUniformity>(resolution);
}

Set::Set(const DOMNode* node, const std::shared_ptr<InterSet>& interSet, const std::wstring& plyraFileName)
    : m_plyraFileName(plyraFileName) {
    // Comes before the parts are read, so that one which asks this set for processPath or the
    // blend mode during its construction gets the InterSet's answer.
    if (interSet)
        setInterSet(interSet);
    if (!node || node->getNodeType() != DOMNode::ELEMENT_NODE || Common::Xml::nodeName(*node) != L"Set")
        HALVANE_THROW(HalvaneParseException, L"Not a Set DOM element");
    const auto& element = static_cast<const DOMElement&>(*node);
    // The attributes are read before the children because each part below is built with
    // m_resolution.
    m_uid = PlyraProjectorUID(Common::Xml::requiredAttribute(element, L"ProjectorUID", L"Set missing ProjectorUID"));
    m_resolution.x = leadingNumber(Common::Xml::requiredAttribute(element, L"Width", L"Set Width not specified"));
    m_resolution.y = leadingNumber(Common::Xml::requiredAttribute(element, L"Height", L"Set Height not specified"));
    m_name = Common::Xml::requiredAttribute(element, L"Name", L"Set missing Name");
    m_canvasPosition.x = leadingNumber(Common::Xml::attribute(element, L"CanvasPosX").value_or(L"0"));
    m_canvasPosition.y = leadingNumber(Common::Xml::attribute(element, L"CanvasPosY").value_or(L"0"));

    // Children may come in any order, and names not listed, such as those of text nodes, are
    // passed over. When an element is repeated the last one wins; the two warp kinds share m_warp,
    // so the later of them replaces the earlier.
    for (const DOMNode* child = element.getFirstChild(); child; child = child->getNextSibling()) {
        const std::wstring name = Common::Xml::nodeName(*child);
        if (name == ForwardMapMesh::warpTag()) {
            m_warp = std::make_unique<ForwardMapMesh>(child, m_resolution);
        } else if (name == ForwardMapRBF::rbfWarpTag()) {
            m_warp = std::make_unique<ForwardMapRBF>(child, m_resolution);
        } else if (name == Mask::maskTag()) {
            m_mask = std::make_unique<Mask>(this, child, m_resolution, Mask::ProjectorMask);
        } else if (name == Mask::blendMaskTag()) {
            m_blendMask = std::make_unique<Mask>(this, child, m_resolution, Mask::BlendMask);
        } else if (name == Mask::mapperMaskTag()) {
            m_mapperMask = std::make_unique<Mask>(this, child, m_resolution, Mask::MapperMask);
        } else if (name == Mask::screenMaskTag()) {
            m_screenMask = std::make_unique<Mask>(this, child, m_resolution, Mask::ScreenMask);
        } else if (name == Blend::blendInfoTag()) {
            m_blend = std::make_unique<Blend>(this, child, m_resolution);
        } else if (name == BrightnessUniformity::brightnessTag()) {
            m_brightnessUniformity = std::make_unique<BrightnessUniformity>(child, m_resolution);
        } else if (name == L"WarpBackgroundImage") {
            m_warpBackgroundImageName = Common::Xml::requiredAttribute(static_cast<const DOMElement&>(*child), L"Name",
                                                                       L"Warp background image not specified");
        }
    }
    // The warp, blend, brightness uniformity and projector mask have no fallback, so a file
    // without one of them is rejected.
    if (!m_warp)
        HALVANE_THROW(HalvaneParseException, L"Set missing warp");
    if (!m_blend)
        HALVANE_THROW(HalvaneParseException, L"Set missing blend");
    if (!m_brightnessUniformity)
        HALVANE_THROW(HalvaneParseException, L"Set missing brightness uniformity");
    if (!m_mask)
        HALVANE_THROW(HalvaneParseException, L"Set missing mask");
    // The other three masks are optional in the file and get the same defaults as in a new set, so
    // none stays null.
    if (!m_blendMask)
        m_blendMask = std::make_unique<Mask>(this, m_resolution, true, Mask::BlendMask);
    if (!m_mapperMask)
        m_mapperMask = std::make_unique<Mask>(this, m_resolution, true, Mask::MapperMask);
    if (!m_screenMask)
        m_screenMask = std::make_unique<Mask>(this, m_resolution, true, Mask::ScreenMask);
    m_blackLevel = std::make_unique<BlackLevel>();  // never stored in the file
}

// Defined here, where the part classes are complete; the header only declares them, and unique_ptr
// cannot delete an incomplete type.
Set::~Set() = default;

std::wstring Set::getEscapedXmlName() const {
    return Common::Xml::escape(std::wstring_view(m_name));
}

// Writes the element that the DOM constructor reads, so a tag or attribute changed here must
// change there too. The document file name is not written; the constructor is given it separately.
std::wstring Set::toXml() const {
    std::wstring text = formatWString(
        L"<Set ProjectorUID=\"%s\" Width=\"%d\" Height=\"%d\" Name=\"%s\" CanvasPosX=\"%d\" CanvasPosY=\"%d\">\n",
        Common::Xml::escape(std::wstring_view(m_uid.asString())), m_resolution.x, m_resolution.y, getEscapedXmlName(),
        m_canvasPosition.x, m_canvasPosition.y);
    // Written even when no image is set, with an empty name.
    text += kIndent + L"<WarpBackgroundImage Name=\"" +
            Common::Xml::escape(std::wstring_view(m_warpBackgroundImageName)) + L"\"/>\n";
    text += childText([&](std::wostream& out) { m_warp->toXml(out, 0, false, L"0", false); });
    // The constructor tells the masks apart by their tags, not by this order.
    for (const Mask* mask : {m_mask.get(), m_blendMask.get(), m_mapperMask.get(), m_screenMask.get()})
        text += childText([&](std::wostream& out) { mask->toXml(out, 0, L"0", false); });
    text += childText([&](std::wostream& out) { m_blend->toXml(out, 0, true, L"0", false); });
    text += childText([&](std::wostream& out) { m_brightnessUniformity->toXml(out, 0, L"0", false); });
    text += L"</Set>\n";
    return text;
}

BlendMode Set::getBlendMode() const {
    // lock() keeps the InterSet alive for the length of the call; it yields null both when none
    // was set and when it has been destroyed.
    const std::shared_ptr<InterSet> interSet = m_interSet.lock();
    return interSet ? interSet->getBlendMode() : BlendModeNone;
}

std::optional<std::wstring> Set::processPath(const std::wstring& storedPath) const {
    const std::shared_ptr<InterSet> interSet = m_interSet.lock();
    // nullopt lets the caller tell "no configuration" from a path that was processed.
    if (!interSet)
        return std::nullopt;
    return interSet->processPath(storedPath);
}

// The two warp getters look at the object's real type, so a caller can use them to find out which
// kind the set holds. The set keeps ownership of what they return.
ForwardMapRBF* Set::getForwardMapRBF() const {
    return dynamic_cast<ForwardMapRBF*>(m_warp.get());
}

ForwardMapMesh* Set::getForwardMapMesh() const {
    return dynamic_cast<ForwardMapMesh*>(m_warp.get());
}

// The mask must come from new and have no other owner, since the set will delete it.
void Set::setMask(Mask* mask) {
    replacePart(m_mask, mask);
}

// The mask's type is left as it is; unlike copyMaskToBlendMask, this does not adapt it to the
// slot.
void Set::setBlendMask(Mask* mask) {
    replacePart(m_blendMask, mask);
}

void Set::setMapperMask(Mask* mask) {
    replacePart(m_mapperMask, mask);
}

void Set::setScreenMask(Mask* mask) {
    replacePart(m_screenMask, mask);
}

// A pointer fetched earlier with getBrightnessUniformity dangles after this, unless the same
// object is passed back.
void Set::setBrightnessUniformity(BrightnessUniformity* uniformity) {
    replacePart(m_brightnessUniformity, uniformity);
}

namespace {

// The type is set explicitly because the source is the projector mask, while the copy goes into a
// slot with another role.
std::unique_ptr<Mask> copyAs(const Mask& mask, Mask::Type type) {
    auto copy = std::make_unique<Mask>(mask);
    copy->setType(type);
    return copy;
}

}  // namespace

// The copy is finished before the assignment destroys the old mask, so an exception while copying
// leaves the set as it was.
void Set::copyMaskToBlendMask() {
    m_blendMask = copyAs(*m_mask, Mask::BlendMask);
}

// Pointers from an earlier getMapperMask call are invalid afterwards.
void Set::copyMaskToMapperMask() {
    m_mapperMask = copyAs(*m_mask, Mask::MapperMask);
}

// Reads m_mask, which must not be null, and leaves it in place.
void Set::copyMaskToScreenMask() {
    m_screenMask = copyAs(*m_mask, Mask::ScreenMask);
}

}  // namespace PlyraControl
