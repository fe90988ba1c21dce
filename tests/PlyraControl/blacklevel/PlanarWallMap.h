#pragma once

#include "PlyraControl/blacklevel/Screen3DToDMDMap.h"

#include <atomic>
#include <string>

namespace PlyraControlTest {

/// The lit part of the wall, in screen units.
struct WallExtent {
    double left = -1e9, right = 1e9, top = -1e9, bottom = 1e9;
};

/// A projector that lights a flat wall (z = 0) without distortion: DMD pixel (x, y) lands at
/// screen (originX + x * scale, originY + y * scale, 0) when that point lies on the wall, the
/// rectangle [wallLeft, wallRight] x [wallTop, wallBottom]. Counts its DMD-to-screen calls.
class PlanarWallMap : public Screen3DToDMDMap {
public:
    using Wall = WallExtent;

    PlanarWallMap(const std::wstring& id, int width, int height, double originX, double originY, double scale = 1.0,
                  BlackLevelBlending::PondOfMirrors pond = {}, Wall wall = {})
        : Screen3DToDMDMap(id, Point<int, 2>(width, height), pond), m_originX(originX), m_originY(originY),
          m_scale(scale), m_wall(wall) {}

    DMDMappingResult mapScreen3DToDMD(const Point<double, 3>& screen, Point<double, 2>& dmd) const override {
        if (!onWall(screen.x, screen.y))
            return NoMapping;
        const Point<double, 2> p{(screen.x - m_originX) / m_scale, (screen.y - m_originY) / m_scale};
        const auto& r = getProjectorResolution();
        const auto& pond = getPondOfMirrors();
        if (p.x >= 0 && p.x <= r.x && p.y >= 0 && p.y <= r.y) {
            dmd = p;
            return OnDMD;
        }
        if (p.x >= -pond.left && p.x <= r.x + pond.right && p.y >= -pond.top && p.y <= r.y + pond.bottom) {
            dmd = p;
            return OnPOM;
        }
        return NoMapping;
    }

    int mapDMDToScreen3D(const Point<double, 2>& dmd, Point<double, 3>& screen) const override {
        ++m_forwardCalls;
        const auto& r = getProjectorResolution();
        if (dmd.x < 0 || dmd.x > r.x || dmd.y < 0 || dmd.y > r.y)
            ++m_outsideCalls;
        const double x = m_originX + dmd.x * m_scale;
        const double y = m_originY + dmd.y * m_scale;
        if (!onWall(x, y))
            return 0;
        screen = {x, y, 0.0};
        return 1;
    }

    double getRelativePixelSize(const Point<double, 2>&) const override { return m_scale * m_scale; }
    double getRelativePixelSizeInverse(const Point<double, 2>&) const override { return 1.0 / (m_scale * m_scale); }

    long forwardCalls() const { return m_forwardCalls; }
    /// Calls for positions outside the active mirrors.
    long outsideCalls() const { return m_outsideCalls; }

private:
    bool onWall(double x, double y) const {
        return x >= m_wall.left && x <= m_wall.right && y >= m_wall.top && y <= m_wall.bottom;
    }

    double m_originX, m_originY, m_scale;
    Wall m_wall;
    mutable std::atomic<long> m_forwardCalls{0};
    mutable std::atomic<long> m_outsideCalls{0};
};

}  // namespace PlyraControlTest
