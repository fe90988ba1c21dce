#pragma once

#include "PlyraScreen/Export.h"
#include "Common/Point.h"
#include <array>

namespace PlyraScreen {

/// The screen coordinate of a mesh corner (or a query answer) that has none.
inline constexpr Point<double, 2> kUnsetUV{-999.0, -999.0};

/// One corner of a mesh triangle.
struct PLYRASCREEN_EXPORT MeshVertex {
    Point<double, 3> position;
    Point<double, 3> normal;
    /// kUnsetUV when the corner has no screen coordinate.
    Point<double, 2> uv = kUnsetUV;
};

/// One mesh triangle with the data derived from its corners. Whoever sets or moves corners
/// calls computeDerived() afterwards (setCorner only keeps the centroids up to date).
struct PLYRASCREEN_EXPORT Triangle {
    std::array<MeshVertex, 3> corners;
    /// Unit face normal (edge1 x edge2 normalised); zero for a degenerate triangle.
    Point<double, 3> normal;
    Point<double, 3> edge1;
    Point<double, 3> edge2;
    Point<double, 2> uvEdge1;
    Point<double, 2> uvEdge2;
    /// Zero for a triangle degenerate in UV.
    double uvDeterminant = 0.0;
    Point<double, 3> centroid;
    Point<double, 2> uvCentroid;

    /// Stores a corner and recomputes the two centroids.
    void setCorner(int index, const MeshVertex& vertex);
    /// Recomputes both centroids from the corners.
    void computeCentroids();
    /// Recomputes edges, UV edges, the UV determinant and the face normal.
    void computeDerived();
    /// position 0 + s edge1 + t edge2 (the triangle's plane beyond its edges too).
    Point<double, 3> pointAt(double s, double t) const;
    /// UV 0 + s uvEdge1 + t uvEdge2.
    Point<double, 2> uvAt(double s, double t) const;

    /// Intersects the line through `from` and `to` with the triangle's plane. `t` and `hit`
    /// are written once the line is known to cross the plane; `s` and `u` (the coordinates
    /// along edge1 and edge2) only on a true result. Without `allowOutside` the hit must lie in
    /// the triangle (1e-6 tolerance); with it only s >= -1e-6 is required.
    bool intersectLine(const Point<double, 3>& from, const Point<double, 3>& to, bool allowOutside, double& t,
                       Point<double, 3>& hit, double& s, double& u) const;
};

}  // namespace PlyraScreen
