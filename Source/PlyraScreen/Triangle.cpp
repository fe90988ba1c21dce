/*
 * Derives edges, a normal and UV data from three corners and answers point, UV and line queries
 * from them. The queries read corner 0 plus the stored edges and normal, so computeDerived has to
 * run after a corner changes and before the next query. The centroids are separate: setCorner
 * refreshes them, computeDerived does not.
 */
#include "PlyraScreen/Triangle.h"

#include <cmath>

namespace PlyraScreen {

namespace {
constexpr double kThird = 0.333333333333333;
}

void Triangle::setCorner(int index, const MeshVertex& vertex) {
    corners[static_cast<std::size_t>(index)] = vertex;
    computeCentroids();
}

void Triangle::computeCentroids() {
    centroid = (corners[0].position + corners[1].position + corners[2].position) * kThird;
    uvCentroid = (corners[0].uv + corners[1].uv + corners[2].uv) * kThird;
}

void Triangle::computeDerived() {
    edge1 = corners[1].position - corners[0].position;
    edge2 = corners[2].position - corners[0].position;
    uvEdge1 = corners[1].uv - corners[0].uv;
    uvEdge2 = corners[2].uv - corners[0].uv;
    uvDeterminant = uvEdge1.x * uvEdge2.y - uvEdge2.x * uvEdge1.y;
    const Point<double, 3> cross = edge1.cross(edge2);
    const double length = cross.length();
    normal = length == 0.0 ? cross : cross / length;
    // NaN corners give a NaN length, which passes the zero test above. Resetting the normal to
    // zero makes intersectLine reject such a triangle, because h is then 0.
    if (std::isnan(normal.x) || std::isnan(normal.y) || std::isnan(normal.z))
        normal = {};
}

Point<double, 3> Triangle::pointAt(double s, double t) const {
    return corners[0].position + edge1 * s + edge2 * t;
}

Point<double, 2> Triangle::uvAt(double s, double t) const {
    return corners[0].uv + uvEdge1 * s + uvEdge2 * t;
}

bool Triangle::intersectLine(const Point<double, 3>& from, const Point<double, 3>& to, bool allowOutside, double& t,
                             Point<double, 3>& hit, double& s, double& u) const {
    const Point<double, 3> direction = to - from;
    const double h = direction.dot(normal);
    if (std::abs(h) < 1e-6)
        return false;
    // The direction is not normalised, so t is 0 at `from` and 1 at `to`.
    t = (corners[0].position - from).dot(normal) / h;
    hit = from + direction * t;
    const Point<double, 3> w = hit - corners[0].position;
    const double c = edge1.dot(edge1);
    const double b = edge2.dot(edge2);
    const double d = edge1.dot(edge2);
    // Solves w = s edge1 + u edge2 by dot products. With edge1 (2,0,0), edge2 (0,4,0) and w
    // (1,1,0): c = 4, b = 16, d = 0, e = 64, so s = 32/64 = 0.5 and u = 16/64 = 0.25.
    const double e = b * c - d * d;
    if (e == 0.0)
        return false;
    const double sLocal = (b * w.dot(edge1) - w.dot(edge2) * d) / e;
    if (sLocal < -1e-6)
        return false;
    const double uLocal = (w.dot(edge2) * c - w.dot(edge1) * d) / e;
    if (!allowOutside && (uLocal < -1e-6 || sLocal + uLocal > 1.000001))
        return false;
    s = sLocal;
    u = uLocal;
    return true;
}

}  // namespace PlyraScreen
