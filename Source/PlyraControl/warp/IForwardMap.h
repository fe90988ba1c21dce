#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"
#include "Devices/Proxies.h"

#include <memory>
#include <string>

/// The warp of a set as the rest of the system sees it: where each point of the projector's
/// input image (native resolution, pixels) lands, and how a device receives it.
class PLYRACONTROL_EXPORT IForwardMap {
public:
    /// Size of the image the warp maps from: (width, height).
    virtual Point<int, 2> getInputResolution() const = 0;
    /// Width and height of the warp's geometry.
    virtual Point<int, 2> getScreenDimensions() const = 0;
    /// Where the input point (x, y) lands.
    virtual Point<double, 2> map(float x, float y) const = 0;
    /// The grid of the warp's geometry: (columns, rows).
    virtual Point<int, 2> getResolution() const = 0;
    /// A device's view of a private copy of this warp; `name` is UTF-8. The forward and the
    /// reverse field can each be replaced by a sampled cache.
    virtual std::unique_ptr<MeshProxy> createProxy(const std::string& name, bool cacheForward,
                                                   bool cacheReverse) const = 0;

protected:
    IForwardMap() = default;
    IForwardMap(const IForwardMap&) = default;
    IForwardMap& operator=(const IForwardMap&) = default;
    // Not virtual: warps are owned and destroyed as ForwardMap.
    ~IForwardMap() = default;
};
