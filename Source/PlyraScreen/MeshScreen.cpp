#include "PlyraScreen/MeshScreen.h"

#include "PlyraScreen/RayScene.h"
#include "PlyraScreen/ScreenMath.h"
#include <algorithm>
#include <array>

namespace PlyraScreen {

namespace {

constexpr int kMaxHits = RayScene::kMaxHits;
constexpr float kHitAdvance = 0.001f;  // how far past a hit the next one must lie
constexpr double kOnPlaneTolerance = 0.00001;

Point<double, 3> closestPointOnSegment(const Point<double, 3>& p, const Point<double, 3>& a,
                                       const Point<double, 3>& b) {
    const Point<double, 3> ab = b - a;
    const double length = ab.dot(ab);
    const double t = length > 0.0 ? std::clamp((p - a).dot(ab) / length, 0.0, 1.0) : 0.0;
    return a + ab * t;
}

// The point of triangle abc nearest to p, by the region of the triangle's plane that p's
// projection falls in (a degenerate triangle: the nearest point of its three sides).
Point<double, 3> closestPointOnTriangle(const Point<double, 3>& p, const Triangle& triangle) {
    const Point<double, 3>& a = triangle.corners[0].position;
    const Point<double, 3>& b = triangle.corners[1].position;
    const Point<double, 3>& c = triangle.corners[2].position;
    if (triangle.normal == Point<double, 3>()) {
        Point<double, 3> best = closestPointOnSegment(p, a, b);
        for (const Point<double, 3>& candidate : {closestPointOnSegment(p, b, c), closestPointOnSegment(p, c, a)})
            if (ScreenMath::squaredLength(candidate - p) < ScreenMath::squaredLength(best - p))
                best = candidate;
        return best;
    }
    const Point<double, 3> ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    const Point<double, 3> bp = p - b;
    const double d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    const Point<double, 3> cp = p - c;
    const double d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double denominator = 1.0 / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

}  // namespace

MeshScreen::MeshScreen() : m_scene(std::make_unique<RayScene>()), m_mappingCacheKey(nextMappingCacheKey()) {}

MeshScreen::~MeshScreen() = default;

int MeshScreen::sceneUsers() {
    return RayScene::users();
}

void* MeshScreen::allocateSceneBuffer(std::size_t bytes) const {
    return RayScene::allocateAligned(bytes);
}

void MeshScreen::addScreenToScene() {
    initTriangleData();
    // An emptied mesh empties the scene too, so that no hit names a triangle that is gone.
    m_scene->setTriangles(m_triangles, [this](std::size_t bytes) { return allocateSceneBuffer(bytes); });
}

void MeshScreen::clearMesh() {
    m_triangles.clear();
    initTriangleData();
    m_scene->clear();
}

void MeshScreen::initTriangleData() {
    m_validBoundary = false;
    m_boundary = Boundary();

    std::vector<const Triangle*> references;
    references.reserve(m_triangles.size());
    for (const Triangle& triangle : m_triangles)
        references.push_back(&triangle);
    m_spaceTree.build(references);
    m_uvTree.build(references);
    m_regionMap.build(m_triangles);
    m_validBoundary = findBoundaryNew(m_triangles, m_boundary);
    {
        std::lock_guard<std::recursive_mutex> gridLock(m_gridLock);
        m_gridCacheLines = 0;
    }
    m_mappingCacheKey.store(nextMappingCacheKey(), std::memory_order_release);
    calculateBoundsAndCentroid();
}

IntersectionSet MeshScreen::intersectInternal(const Point<double, 3>& from, const Point<double, 3>& through,
                                              int maxHits) const {
    const Point<double, 3> direction = through - from;
    std::array<RayScene::Hit, RayScene::kMaxHits> found;
    const int count = m_scene->intersectAll(from, direction, kHitAdvance, maxHits, found.data());
    IntersectionSet hits;
    for (int i = 0; i < count; ++i) {
        const RayScene::Hit& hit = found[static_cast<std::size_t>(i)];
        if (hit.triangle < 0 || static_cast<std::size_t>(hit.triangle) >= m_triangles.size())
            break;  // the scene no longer matches the triangle list
        Intersection intersection;
        intersection.point = hit.point;
        intersection.hasUV = true;
        intersection.uv = m_triangles[static_cast<std::size_t>(hit.triangle)].uvAt(hit.u, hit.v);
        intersection.triangleIndex = hit.triangle;
        intersection.side = ScreenMath::sign(direction.dot(hit.normal));
        hits.add(intersection);
    }
    hits.sort(from);
    return hits;
}

IntersectionSet MeshScreen::intersect(const Point<double, 3>& from, const Point<double, 3>& through) const {
    return intersectInternal(from, through, kMaxHits);
}

IntersectionSet MeshScreen::intersectNearest(const Point<double, 3>& from, const Point<double, 3>& through) const {
    return intersectInternal(from, through, 1);
}

bool MeshScreen::getIntersection(const Point<double, 3>& from, const Point<double, 3>& direction, float start,
                                 Point<double, 3>& hitPoint, int& triangleIndex, float& distance, float& u,
                                 float& v) const {
    RayScene::Hit hit;
    if (!m_scene->intersect(from, direction, start, hit))
        return false;
    hitPoint = hit.point;
    triangleIndex = hit.triangle;
    distance = hit.distance;
    u = hit.u;
    v = hit.v;
    return true;
}

const Triangle* MeshScreen::findClosestTriangle(const Point<double, 3>& point, bool nearestCentroid) const {
    if (nearestCentroid)
        return &m_spaceTree.findNearest(point);
    return m_spaceTree.findNearestContaining(point, kOnPlaneTolerance, !m_validBoundary, *this);
}

Point<double, 3> MeshScreen::getScreenNormal(const Point<double, 3>& p) const {
    const Triangle* triangle = findClosestTriangle(p, false);
    return triangle ? triangle->normal : Point<double, 3>();
}

bool MeshScreen::isOnScreenSection(const Point<double, 3>& p) const {
    return getScreenNormal(p) != Point<double, 3>();
}

Point<double, 3> MeshScreen::getClosestPoint(const Point<double, 3>& p) const {
    return closestPointOnTriangle(p, *findClosestTriangle(p, true));
}

void MeshScreen::getTesselation(std::vector<Triangle>& triangles) const {
    if (&triangles != &m_triangles)
        triangles = m_triangles;
}

bool MeshScreen::hasTesselation() const {
    return !m_triangles.empty();
}

ScreenDataHash MeshScreen::getUniqueDataHash() const {
    return {};
}

ScreenDataHash MeshScreen::calcUniqueDataHash(const std::string& text) {
    return calculateHash(text);
}

bool MeshScreen::isPlanar() const {
    return false;
}

Point<double, 3> MeshScreen::getEyepoint() const {
    return {};
}

}  // namespace PlyraScreen
