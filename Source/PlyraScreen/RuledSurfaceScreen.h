#pragma once

#include "PlyraScreen/Export.h"
#include "PlyraScreen/ScreenGeometry.h"

namespace PlyraScreen {

/// The defining parameters of a ruled-surface screen, in hash order.
struct RuledSurfaceScreenParams {
    double width = 0.0;
    double height = 0.0;
    double minTheta = 0.0;
    double maxTheta = 0.0;
    double minPhi = 0.0;
    double maxPhi = 0.0;
};

/// A screen whose top and bottom edges are circular arcs of the same chord (the width) but
/// possibly different curvature, joined by straight lines: u runs along the arcs, v from the
/// top arc (0) down the joining line to the bottom arc (1). The arcs span maxTheta - minTheta
/// (top) and maxPhi - minPhi (bottom) and bulge toward +y. Intersection, the inverse mapping
/// and the normal are found by searches.
class PLYRASCREEN_EXPORT RuledSurfaceScreen : public ScreenGeometry {
public:
    /// Width -1: not valid until read.
    RuledSurfaceScreen();
    RuledSurfaceScreen(double width, double height, double minTheta, double maxTheta, double minPhi, double maxPhi);
    explicit RuledSurfaceScreen(IScreenConfig* config);
    RuledSurfaceScreen(const RuledSurfaceScreen&) = default;
    RuledSurfaceScreen& operator=(const RuledSurfaceScreen&) = default;
    ~RuledSurfaceScreen() override;

    static const std::string& type();
    const std::string& getType() const override;

    void serialize(std::wostream& stream, int indent) override;
    void deserialize(xercesc::DOMNode* node) override;
    void updateGeometry(IScreenConfig* config) override;

    void sampleHorizontally(double v, double uStart, double uEnd, int count, int row, ScreenSampleMap& samples,
                            bool extrapolate) const override;
    /// The one crossing with the surface between the arcs (also behind `from`), with its UV.
    IntersectionSet intersect(const Point<double, 3>& from, const Point<double, 3>& through) const override;
    /// The crossing with the joining lines continued beyond the arcs; `side` is not used.
    IntersectionSet intersectExtrapolatedWithSpecifiedNormal(const Point<double, 3>& from,
                                                             const Point<double, 3>& through, int side) const override;
    bool isOnScreenSection(const Point<double, 3>& p) const override;
    /// Points away from the arcs' centres; the zero vector (and a warning) for a point that
    /// does not lie on the surface.
    Point<double, 3> getScreenNormal(const Point<double, 3>& p) const override;
    Point<double, 2> mapInto2D(const Point<double, 3>& p, bool extrapolate) const override;
    bool mapInto3D(const Point<double, 2>& uv, Point<double, 3>& out, bool extrapolate) const override;
    std::vector<Point<double, 3>> getDefaultCalibrationPoints(int columns, int rows) const override;
    /// A 100 x 100 grid with normals from the grid's own differences.
    void generateGeometry(Point<double, 3>& eye, std::vector<int>& indices, std::vector<Point<double, 3>>& vertices,
                          std::vector<Point<double, 3>>& normals) const override;
    bool isPlanar() const override;
    bool hasParameterization() const override;
    /// Midway between the arcs' centres.
    Point<double, 3> getEyepoint() const override;
    Point<double, 3> getCenterOfScreenHeading() const override;
    double getMaxAngleFromHeading() const override;
    bool isValid() const override;
    ScreenDataHash getUniqueDataHash() const override;
    /// Does nothing.
    void getBounds(Point<double, 3>* min, Point<double, 3>* max) const override;

    /// Hashes height, then width, then the four angles.
    static ScreenDataHash calcUniqueDataHash(IScreenConfig* config);
    static ScreenDataHash calcUniqueDataHash(const RuledSurfaceScreenParams& params);

    double getWidth() const { return m_width; }
    double getHeight() const { return m_height; }
    double getMinTheta() const { return m_minTheta; }
    double getMaxTheta() const { return m_maxTheta; }
    double getMinPhi() const { return m_minPhi; }
    double getMaxPhi() const { return m_maxPhi; }
    double getSearchLow() const { return m_searchLow; }
    double getSearchHigh() const { return m_searchHigh; }

protected:
    /// Stores the arc parameters and derives radii, centres and the search range.
    void reset(double minTheta, double maxTheta, double minPhi, double maxPhi);

    Point<double, 3> alongTopCurve(double s) const;
    Point<double, 3> alongTopCurveDerivative(double s) const;
    Point<double, 3> alongBottomCurve(double s) const;
    Point<double, 3> alongBottomCurveDerivative(double s) const;
    /// On which side of the joining line at s the ray from p toward q passes.
    bool isLeft(double s, const Point<double, 3>& p, const Point<double, 3>& q) const;

private:
    IntersectionSet intersectWithExtrapolation(const Point<double, 3>& from, const Point<double, 3>& through,
                                               bool extrapolate) const;

    double m_height = 0.0;
    double m_width = -1.0;
    double m_topSpan = 0.0;
    double m_bottomSpan = 0.0;
    double m_minTheta = 0.0;
    double m_maxTheta = 0.0;
    double m_minPhi = 0.0;
    double m_maxPhi = 0.0;
    double m_topRadius = 0.0;
    double m_bottomRadius = 0.0;
    Point<double, 3> m_topCenter;
    Point<double, 3> m_bottomCenter;
    double m_searchHigh = 0.0;
    double m_searchLow = 0.0;
};

}  // namespace PlyraScreen
