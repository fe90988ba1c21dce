#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"
#include <cstdint>
#include <string>

namespace BlackLevelBlending {

/// The inactive mirrors around a DMD's active ones: rows above and below, columns left and right.
struct PondOfMirrors {
    uint8_t top = 0;
    uint8_t bottom = 0;
    uint8_t left = 0;
    uint8_t right = 0;
};

}  // namespace BlackLevelBlending

/// Where a screen point falls on a projector's DMD.
enum DMDMappingResult : int32_t { ProximityFailure = 0, NoMapping = 1, NearMiss = 2, OnDMD = 3, OnPOM = 4 };

/// The link between the screen and one projector's DMD, supplied by the caller. The library's
/// computations call the const operations from several threads at once, so an implementation
/// must allow concurrent calls of them.
class PLYRACONTROL_EXPORT Screen3DToDMDMap {
public:
    /// Resolution 0 x 0, no pond, the id "not initialized".
    Screen3DToDMDMap();
    Screen3DToDMDMap(const std::wstring& projectorUID, const Point<int, 2>& resolution,
                     const BlackLevelBlending::PondOfMirrors& pond);
    Screen3DToDMDMap(const Screen3DToDMDMap&) = default;
    Screen3DToDMDMap& operator=(const Screen3DToDMDMap&) = default;
    virtual ~Screen3DToDMDMap();

    /// On OnDMD or OnPOM, `dmd` is the DMD position.
    virtual DMDMappingResult mapScreen3DToDMD(const Point<double, 3>& screen, Point<double, 2>& dmd) const = 0;
    /// 1 when the DMD position lands on the screen (then `screen` holds the point), else 0.
    virtual int mapDMDToScreen3D(const Point<double, 2>& dmd, Point<double, 3>& screen) const = 0;
    /// The relative size of the pixel's footprint on the screen.
    virtual double getRelativePixelSize(const Point<double, 2>& dmd) const = 0;
    virtual double getRelativePixelSizeInverse(const Point<double, 2>& dmd) const = 0;

    virtual const Point<int, 2>& getProjectorResolution() const { return projectorResolution; }
    virtual const BlackLevelBlending::PondOfMirrors& getPondOfMirrors() const { return pondOfMirrors; }
    virtual const std::wstring& getProjectorUID() const { return projectorUID; }

protected:
    void initializeDMDProperties(const std::wstring& id, const Point<int, 2>& resolution,
                                 const BlackLevelBlending::PondOfMirrors& pond);

    Point<int, 2> projectorResolution;
    BlackLevelBlending::PondOfMirrors pondOfMirrors;
    std::wstring projectorUID;
};
