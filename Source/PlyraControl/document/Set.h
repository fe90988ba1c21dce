#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/blend/IBlendOwner.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include "Common/CriticalSectionLock.h"
#include "Common/Point.h"
#include <xercesc/dom/DOMNode.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class BlackLevel;
class Blend;
class BrightnessUniformity;
class ForwardMap;
class ForwardMapMesh;
class ForwardMapRBF;
class Mask;

namespace PlyraControl {

class Configuration;
class InterSet;

/// One projector's geometry inside the configuration: its identifier and resolution, its name
/// and canvas position, its warp, four masks, blend, brightness uniformity and black level, and
/// the name of the background image behind its warp.
///
/// The set's lock guards its geometry between the user interface and the blend calculation;
/// the set's own operations do not take it.
class PLYRACONTROL_EXPORT Set : public IBlendOwner {
public:
    /// Where a set made in memory sits on the canvas until it is placed.
    static const Point<int, 2> DEFAULT_CANVAS_POSITION;
    /// The default control-point grid of a new warp.
    static constexpr std::uint64_t kInitialWarpResolutionX = 3;
    static constexpr std::uint64_t kInitialWarpResolutionY = 3;

    /// A new set with a control-point warp of `initialWarpGrid` (columns, rows) and the default
    /// masks, blend and brightness uniformity.
    Set(const PlyraProjectorUID& uid, const Point<int, 2>& resolution, const std::wstring& name,
        const Point<int, 2>& initialWarpGrid);
    /// Reads a Set element; HalvaneParseException when it is malformed or lacks a part.
    Set(const xercesc::DOMNode* node, const std::shared_ptr<InterSet>& interSet, const std::wstring& plyraFileName);
    ~Set() override;
    Set(const Set&) = delete;
    Set& operator=(const Set&) = delete;

    const PlyraProjectorUID& getUID() const override { return m_uid; }
    virtual Point<int, 2> getResolution() const { return m_resolution; }
    /// Never null.
    ForwardMap* getForwardMap() const override { return m_warp.get(); }
    virtual Mask* getMask() const { return m_mask.get(); }
    virtual Mask* getBlendMask() const { return m_blendMask.get(); }
    virtual Mask* getMapperMask() const { return m_mapperMask.get(); }
    virtual Mask* getScreenMask() const { return m_screenMask.get(); }
    virtual Blend* getBlend() const { return m_blend.get(); }
    /// The document file name the set was read with; empty for a set made in memory.
    std::wstring getPlyraFileName() const override { return m_plyraFileName; }

    /// The Set element; lines end with "\n", children indented by four spaces.
    std::wstring toXml() const;
    std::wstring getEscapedXmlName() const;

    std::wstring getName() const override { return m_name; }
    void setName(const std::wstring& name) { m_name = name; }
    Point<int, 2> getCanvasPosition() const { return m_canvasPosition; }
    void setCanvasPosition(const Point<int, 2>& position) { m_canvasPosition = position; }
    const std::wstring& getWarpBkImgName() const { return m_warpBackgroundImageName; }
    void setWarpBkImgName(const std::wstring& name) { m_warpBackgroundImageName = name; }

    /// The warp as that kind, or null.
    ForwardMapRBF* getForwardMapRBF() const;
    ForwardMapMesh* getForwardMapMesh() const;
    BrightnessUniformity* getBrightnessUniformity() const { return m_brightnessUniformity.get(); }
    BlackLevel* getBlackLevel() const { return m_blackLevel.get(); }

    /// Take ownership; the replaced part is destroyed.
    void setMask(Mask* mask);
    void setBlendMask(Mask* mask);
    void setMapperMask(Mask* mask);
    void setScreenMask(Mask* mask);
    void setBrightnessUniformity(BrightnessUniformity* uniformity);

    /// Replace that mask by a copy of the set's mask in the other role.
    void copyMaskToBlendMask();
    void copyMaskToMapperMask();
    void copyMaskToScreenMask();

    std::weak_ptr<InterSet> getInterSet() const override { return m_interSet; }
    void setInterSet(const std::shared_ptr<InterSet>& interSet) { m_interSet = interSet; }

    /// The set's recursive lock.
    CriticalSectionLock& getLock() override { return m_lock; }

    // What the set's blend asks of it.
    Mask* getBlendMask() override { return m_blendMask.get(); }
    /// The configuration's effective blend mode; none while the set is in no configuration.
    BlendMode getBlendMode() const override;
    /// The stored path placed beside the document; nothing while the set is in no configuration.
    std::optional<std::wstring> processPath(const std::wstring& storedPath) const override;

protected:
    void setUID(const PlyraProjectorUID& uid) { m_uid = uid; }
    friend class Configuration;

private:
    PlyraProjectorUID m_uid;
    Point<int, 2> m_resolution{0, 0};
    Point<int, 2> m_canvasPosition{0, 0};
    std::wstring m_name;
    std::wstring m_warpBackgroundImageName;
    // Destroyed in reverse order: black level first, then up to the warp, then the lock.
    CriticalSectionLock m_lock;
    std::unique_ptr<ForwardMap> m_warp;
    std::unique_ptr<Mask> m_mask;
    std::unique_ptr<Mask> m_blendMask;
    std::unique_ptr<Mask> m_mapperMask;
    std::unique_ptr<Mask> m_screenMask;
    std::unique_ptr<Blend> m_blend;
    std::unique_ptr<BrightnessUniformity> m_brightnessUniformity;
    std::unique_ptr<BlackLevel> m_blackLevel;
    std::weak_ptr<InterSet> m_interSet;
    std::wstring m_plyraFileName;
};

}  // namespace PlyraControl
