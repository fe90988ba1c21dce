#pragma once

#include "PlyraScreen/Export.h"
#include "PlyraScreen/ScreenGeometry.h"

namespace PlyraScreen {

/// The defining parameters of a flat screen, in hash order.
struct FlatScreenParams {
    double width = 0.0;
    double height = 0.0;
};

/// A plane rectangle of width x height in the plane y = 0, centred on the origin, facing
/// the viewer on the -y side. UV (0, 0) is its top-left corner (-w/2, 0, h/2).
class PLYRASCREEN_EXPORT FlatScreen : public ScreenGeometry {
public:
    /// Width and height -1: not valid until read from XML or a configuration.
    FlatScreen();
    FlatScreen(double width, double height);
    explicit FlatScreen(IScreenConfig* config);
    FlatScreen(const FlatScreen&) = default;
    FlatScreen& operator=(const FlatScreen&) = default;
    ~FlatScreen() override;

    static const std::string& type();
    const std::string& getType() const override;

    void serialize(std::wostream& stream, int indent) override;
    void deserialize(xercesc::DOMNode* node) override;
    void updateGeometry(IScreenConfig* config) override;

    void sampleHorizontally(double v, double uStart, double uEnd, int count, int row, ScreenSampleMap& samples,
                            bool extrapolate) const override;
    IntersectionSet intersect(const Point<double, 3>& from, const Point<double, 3>& through) const override;
    /// The intersection with the whole plane; `side` is not used.
    IntersectionSet intersectExtrapolatedWithSpecifiedNormal(const Point<double, 3>& from,
                                                             const Point<double, 3>& through, int side) const override;
    bool isOnScreenSection(const Point<double, 3>& p) const override;
    /// (0, -1, 0) everywhere.
    Point<double, 3> getScreenNormal(const Point<double, 3>& p) const override;
    Point<double, 2> mapInto2D(const Point<double, 3>& p, bool extrapolate) const override;
    bool mapInto3D(const Point<double, 2>& uv, Point<double, 3>& out, bool extrapolate) const override;
    std::vector<Point<double, 3>> getDefaultCalibrationPoints(int columns, int rows) const override;
    /// Two triangles over the four corners (indices emptied first, the other lists appended to).
    void generateGeometry(Point<double, 3>& eye, std::vector<int>& indices, std::vector<Point<double, 3>>& vertices,
                          std::vector<Point<double, 3>>& normals) const override;
    bool isPlanar() const override;
    bool hasParameterization() const override;
    Point<double, 3> getEyepoint() const override;
    Point<double, 3> getCenterOfScreenHeading() const override;
    double getMaxAngleFromHeading() const override;
    /// Width >= 0; the height plays no part.
    bool isValid() const override;
    /// SHA-1 of width and height.
    ScreenDataHash getUniqueDataHash() const override;
    void getBounds(Point<double, 3>* min, Point<double, 3>* max) const override;

    static ScreenDataHash calcUniqueDataHash(const FlatScreenParams& params);
    static ScreenDataHash calcUniqueDataHash(IScreenConfig* config);

    double getWidth() const { return m_width; }
    double getHeight() const { return m_height; }

protected:
    /// Stores the size and recomputes the corners.
    void reset(double width, double height);

private:
    IntersectionSet intersectWithExtrapolation(const Point<double, 3>& from, const Point<double, 3>& through) const;

    double m_width = -1.0;
    double m_height = -1.0;
    Point<double, 3> m_topLeft;
    Point<double, 3> m_topRight;
    Point<double, 3> m_bottomLeft;
    Point<double, 3> m_bottomRight;
};

}  // namespace PlyraScreen
