#pragma once

#include "PlyraControl/Export.h"
#include <xercesc/dom/DOMNode.hpp>
#include <string>

namespace PlyraControl {

/// The device memory slots of the warp, the blend and the black-level blend that the document
/// uses on every projector, with a display name. -1 is the invalid slot, -2 the disabled one.
class PLYRACONTROL_EXPORT MemoryLocation {
public:
    /// Slots -1, -1, -1, name "Plyra".
    static const MemoryLocation kInvalidMemoryLocation;
    /// Slots -2, -2, -2, name "Plyra".
    static const MemoryLocation kDisableMemoryLocation;

    MemoryLocation(int warpLocation, int blendLocation, int blackLevelLocation, const std::wstring& name);
    /// Reads the attributes of the Configuration element: "Name", "WarpLocation" and
    /// "BlendLocation" are required (HalvaneParseException), "BlackLevelLocation" is optional.
    /// A null node or one without attributes gives kInvalidMemoryLocation.
    explicit MemoryLocation(const xercesc::DOMNode* node);

    int warpLocation() const { return m_warp; }
    int blendLocation() const { return m_blend; }
    int blackLevelLocation() const { return m_blackLevel; }
    std::wstring name() const { return m_name; }

    /// Whether the slot is not -1 (the disabled slot counts as valid).
    bool isWarpLocationValid() const { return m_warp != -1; }
    bool isBlendLocationValid() const { return m_blend != -1; }
    bool isBlackLevelLocationValid() const { return m_blackLevel != -1; }

    /// The start tag of the Configuration element and a line break; the name XML-escaped.
    std::wstring toXml() const;

    bool operator==(const MemoryLocation& other) const {
        return m_warp == other.m_warp && m_blend == other.m_blend && m_blackLevel == other.m_blackLevel &&
               m_name == other.m_name;
    }
    bool operator!=(const MemoryLocation& other) const { return !(*this == other); }

private:
    int m_warp;
    int m_blend;
    int m_blackLevel;
    std::wstring m_name;
};

}  // namespace PlyraControl
