#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/channels/Blender3D.h"
#include "PlyraControl/channels/SurfaceBlender.h"
#include "PlyraControl/raster/RasterBlender2.h"
#include "Common/Point.h"

class BlendPixel;

/// The whole sphere of directions around an eye point laid onto one square raster canvas: the
/// front hemisphere (y >= 0) by stereographic projection onto a disc centred at (0.29 W, 0.29 W),
/// the back hemisphere onto a disc centred at (0.71 W, 0.71 W), both of radius 0.25 W (W the
/// canvas width); the diagonal x + y = W divides the two halves. A ring out to 0.27 W around each
/// disc continues the projection into the other hemisphere, and the averaging exchanges weights
/// across it, so the blend is continuous over the seam. The regions come from a derived blender.
///
/// Threads: postAveragingStep runs on several workers at once for different pixels, reading the
/// canvas and writing only the pixel it is given. The direction mappings and getBlendValue only
/// read and may run on any number of threads once blend() has returned.
class PLYRACONTROL_EXPORT FullSphereBlender : public SurfaceBlender, public RasterBlender2, public Blender3D {
public:
    /// The disc radius and the radius with its buffer ring, as fractions of the canvas width.
    static constexpr double kCircleRadiusPct = 0.25;
    static constexpr double kCircleRadiusWithBufferPct = 0.27;

    /// Eye point (0, 0, 0) and an empty square canvas.
    FullSphereBlender();
    explicit FullSphereBlender(const Point<double, 3>& eyepoint);
    ~FullSphereBlender() override;

    /// Rebuilds the canvas for the regions a derived blender has set up.
    void initialize();

    /// The canvas position of a unit direction.
    Point<double, 2> headingToImageLocation(const Point<double, 3>& heading) const;
    /// The unit direction of a canvas position; (0, 0, 0) outside both buffer discs.
    Point<double, 3> imageLocationToHeading(const Point<double, 2>& location) const;

    /// The weight of a region for a world point seen from the eye point; near a disc's edge
    /// mixed with the weight at the opposite position, half and half at the edge itself.
    double getBlendValue(const Point<double, 3>& point, int region) const override;

    /// On and outside the disc edges (in a checkerboard) adds the weights of the pixel across
    /// the seam into the averaged pixel.
    void postAveragingStep(int u, int v, BlendPixel* averaged) override;

protected:
    /// The hook adds the opposite pixel of the other disc.
    bool averagingReadsTheCanvas() const override { return true; }
    void clear() override;

    Point<double, 3> indexToHeading(int pixelIndex) const;
    /// The canvas pixel of a pixel index.
    Point<double, 2> getPosition(int pixelIndex) const;
    /// The offset of a canvas position from the centre of its half's disc.
    Point<double, 2> getRelativePosition(const Point<double, 2>& location) const;
    /// The position in the other disc that shows the same direction (inversion in the disc's circle).
    Point<double, 2> getOppositePosition(const Point<double, 2>& location) const;
    /// Whether the position lies in the back half (x + y >= W).
    bool bIsBackward(const Point<double, 2>& location) const;

    Point<double, 3> m_eyepoint;

private:
    double FRONT_COORD() const;
    double BACK_COORD() const;
    double CIRCLE_RADIUS() const;
    double CIRCLE_RADIUS_BUFFER() const;
    double CIRCLE_RADIUS_MINUS_BUFFER() const;
    /// The disc centre coordinate of the position's half.
    double centreOf(const Point<double, 2>& location) const;
};
