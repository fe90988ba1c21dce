#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"
#include <functional>

namespace PlyraControl {

class Configuration;

/// The canvas size the raster blender needs for a blend mode: every projector's picture is
/// sampled on a 10 x 10 grid of cells, the cells are mapped onto the blend canvas by the mode's
/// projector-to-canvas mapping, and the canvas gets as many pixels across the small cells (the
/// tenth percentile) as the projector has in a cell. Sizes are width then height in canvas
/// pixels, not rounded.
///
/// No state; the operations read the configuration and its sets, so they run where the blend
/// calculation runs (under the blend lock).
class PLYRACONTROL_EXPORT BlendingCanvasResolution {
public:
    /// The corners of a sampling cell (i along the picture's width, j along its height).
    enum Corner : int { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

    /// Maps a projector pixel of the set with that ordinal (its place in the configuration's
    /// set map) onto the canvas, in fractions of the canvas; false when it cannot.
    using Mapping = std::function<bool(int setOrdinal, const Point<double, 2>& pixel, Point<double, 2>& canvas)>;

    BlendingCanvasResolution() = delete;

    /// Each operation sets width and height and answers true, or leaves them and answers false.
    /// Fields of view: needs the configuration's screen.
    static bool getCanvasResolutionsFOV(double& width, double& height, const Configuration& configuration);
    static bool getCanvasResolutionsPlanar(double& width, double& height, const Configuration& configuration);
    /// Needs the screen and every set blend's pose model.
    static bool getCanvasResolutionsProjectorCentric(double& width, double& height, const Configuration& configuration);
    /// Needs every set blend's custom-planar layout.
    static bool getCanvasResolutionsCustomPlanar(double& width, double& height, const Configuration& configuration);
    /// The sizing shared by the modes, over any mapping.
    static bool getCanvasResolutions(double& width, double& height, const Configuration& configuration,
                                     const Mapping& mapping);

    /// How much of the full sphere (in the units of the channel blender's canvas circle) the
    /// sets' spherical extents cover, seen from the origin; 0 when they cover no sampled
    /// direction. Always true.
    static bool calculateSphereUtilization(double& utilization, const Configuration& configuration);
    /// Both sides times 0.125.
    static void scaleCanvasResolutions(double& width, double& height);

    /// The height (width) of one mapped cell from its corners in Corner order.
    static double getBlendPixelHeight(const Point<double, 2>& p0, const Point<double, 2>& p1,
                                      const Point<double, 2>& p2, const Point<double, 2>& p3);
    static double getBlendPixelWidth(const Point<double, 2>& p0, const Point<double, 2>& p1, const Point<double, 2>& p2,
                                     const Point<double, 2>& p3);
    /// 0 and 3, 1 and 2 are opposite; any other value gives 3.
    static Corner getDiagonallyOppositeCorner(Corner corner);
};

}  // namespace PlyraControl
