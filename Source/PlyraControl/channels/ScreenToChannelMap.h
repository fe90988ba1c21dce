#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"
#include <memory>
#include <vector>

namespace PlyraScreen {
class IScreenGeometry;
}

/// Relates one projector's picture (channel pixels) to the screen: its UV parameter space and
/// the world points of its surface. Every mapping answers whether it succeeded and writes its
/// output only then. The list forms call the single-point form for each input in order and
/// append the results that succeed (the output is not cleared, failed points leave no entry);
/// they answer true when at least one point succeeded.
class PLYRACONTROL_EXPORT ScreenToChannelMap {
public:
    using Points2 = std::vector<Point<double, 2>>;
    using Points3 = std::vector<Point<double, 3>>;

    ScreenToChannelMap() = default;
    ScreenToChannelMap(const ScreenToChannelMap&) = default;
    ScreenToChannelMap& operator=(const ScreenToChannelMap&) = default;
    virtual ~ScreenToChannelMap();

    virtual std::shared_ptr<PlyraScreen::IScreenGeometry> getScreenGeometry() const = 0;
    virtual bool mapScreen2DToChannel2D(const Points2& screen, Points2& channel) const;
    virtual bool mapScreen2DToChannel2D(const Point<double, 2>& screen, Point<double, 2>& channel) const = 0;
    virtual bool mapChannel2DToScreen2D(const Points2& channel, Points2& screen) const;
    virtual bool mapChannel2DToScreen2D(const Point<double, 2>& channel, Point<double, 2>& screen) const = 0;
    virtual bool mapScreen3DToChannel2D(const Points3& world, Points2& channel) const;
    virtual bool mapScreen3DToChannel2D(const Point<double, 3>& world, Point<double, 2>& channel) const = 0;
    virtual bool mapChannel2DToScreen3D(const Points2& channel, Points3& world) const;
    virtual bool mapChannel2DToScreen3D(const Point<double, 2>& channel, Point<double, 3>& world) const = 0;
};
