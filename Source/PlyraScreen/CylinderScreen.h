#pragma once

#include "PlyraScreen/Export.h"
#include "PlyraScreen/ScreenGeometry.h"

namespace PlyraScreen {

/// The defining parameters of a cylinder screen, in hash order.
struct CylinderScreenParams {
    double centerX = 0.0;
    double centerY = 0.0;
    double centerZ = 0.0;
    double radius = 0.0;
    double minTheta = 0.0;
    double maxTheta = 0.0;
    double height = 0.0;
};

/// A section of a vertical circular cylinder whose axis runs through `center` parallel to z;
/// the section spans the azimuths minTheta (u = 0) to maxTheta (u = 1) and `height` centred
/// on the centre. The viewer is inside; the normal points toward the axis.
class PLYRASCREEN_EXPORT CylinderScreen : public ScreenGeometry {
public:
    /// Centre (0, 0, 0), radius -1: not valid until read.
    CylinderScreen();
    CylinderScreen(const Point<double, 3>& center, double radius, double minTheta, double maxTheta, double height);
    explicit CylinderScreen(IScreenConfig* config);
    CylinderScreen(const CylinderScreen&) = default;
    CylinderScreen& operator=(const CylinderScreen&) = default;
    ~CylinderScreen() override;

    static const std::string& type();
    const std::string& getType() const override;

    void serialize(std::wostream& stream, int indent) override;
    void deserialize(xercesc::DOMNode* node) override;
    void updateGeometry(IScreenConfig* config) override;

    void sampleHorizontally(double v, double uStart, double uEnd, int count, int row, ScreenSampleMap& samples,
                            bool extrapolate) const override;
    /// The nearer and farther crossing ahead of `from`, each kept when it lies on the section.
    IntersectionSet intersect(const Point<double, 3>& from, const Point<double, 3>& through) const override;
    /// The crossings with the whole cylinder whose side equals `side`.
    IntersectionSet intersectExtrapolatedWithSpecifiedNormal(const Point<double, 3>& from,
                                                             const Point<double, 3>& through, int side) const override;
    bool isOnScreenSection(const Point<double, 3>& p) const override;
    Point<double, 3> getScreenNormal(const Point<double, 3>& p) const override;
    Point<double, 2> mapInto2D(const Point<double, 3>& p, bool extrapolate) const override;
    bool mapInto3D(const Point<double, 2>& uv, Point<double, 3>& out, bool extrapolate) const override;
    /// Points relative to the centre.
    std::vector<Point<double, 3>> getDefaultCalibrationPoints(int columns, int rows) const override;
    /// A 100 x 100 grid relative to the centre.
    void generateGeometry(Point<double, 3>& eye, std::vector<int>& indices, std::vector<Point<double, 3>>& vertices,
                          std::vector<Point<double, 3>>& normals) const override;
    /// Top, right, bottom and left edges, one point per two degrees along the arcs; the side
    /// edges stay empty on a full circle.
    void sampleBoundary(std::vector<ScreenPolyline>& outline) const override;
    bool isPlanar() const override;
    bool hasParameterization() const override;
    Point<double, 3> getEyepoint() const override;
    Point<double, 3> getCenterOfScreenHeading() const override;
    double getMaxAngleFromHeading() const override;
    bool isValid() const override;
    ScreenDataHash getUniqueDataHash() const override;
    /// Does nothing.
    void getBounds(Point<double, 3>* min, Point<double, 3>* max) const override;

    static ScreenDataHash calcUniqueDataHash(const CylinderScreenParams& params);
    static ScreenDataHash calcUniqueDataHash(IScreenConfig* config);

    const Point<double, 3>& getCenter() const { return m_center; }
    double getRadius() const { return m_radius; }
    double getMinTheta() const { return m_minTheta; }
    double getMaxTheta() const { return m_maxTheta; }
    double getHeight() const { return m_height; }

private:
    IntersectionSet intersectWithExtrapolation(const Point<double, 3>& from, const Point<double, 3>& through) const;
    Point<double, 3> pointAt(double theta, double v) const;

    Point<double, 3> m_center;
    double m_radius = -1.0;
    double m_minTheta = 0.0;
    double m_maxTheta = 0.0;
    double m_height = 0.0;
};

}  // namespace PlyraScreen
