#include "PlyraScreen/MeshScreen.h"

#include "PlyraScreen/LargeMemory.h"
#include "PlyraScreen/RayScene.h"
#include "PlyraScreen/ScreenMath.h"
#include "Common/MonotonicClock.h"
#include "Common/ParallelFor.h"
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <new>

namespace PlyraScreen {

namespace {

constexpr int kMaxHits = RayScene::kMaxHits;
constexpr float kHitAdvance = 0.001f;  // how far past a hit the next one must lie
constexpr double kOnPlaneTolerance = 0.00001;

// The parts of a mesh rebuild, run side by side on oneTBB's threads. A part's failure is kept
// until every part is done, then the failure of the lowest-numbered part is raised.
class BuildParts {
public:
    static constexpr std::size_t kParts = 6;

    template <typename Work>
    void run(std::size_t part, double& seconds, Work work) {
        m_group.run([this, part, &seconds, work] {
            const auto started = Common::MonotonicClock::now();
            try {
                work();
            } catch (...) {
                m_failures[part] = std::current_exception();
            }
            seconds = Common::secondsSince(started);
        });
    }

    void wait() {
        m_group.wait();
        for (const std::exception_ptr& failure : m_failures)
            if (failure)
                std::rethrow_exception(failure);
    }

private:
    std::array<std::exception_ptr, kParts> m_failures;
    Common::TaskGroup m_group;  // declared last: it waits for the parts before the failures go
};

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
    // An emptied mesh empties the scene too, so that no hit names a triangle that is gone.
    rebuild(true);
}

void MeshScreen::clearMesh() {
    m_triangles.clear();
    initTriangleData();
    m_scene->clear();
}

void MeshScreen::initTriangleData() {
    rebuild(false);
}

void MeshScreen::rebuild(bool withScene) {
    const auto started = Common::MonotonicClock::now();
    m_validBoundary = false;
    m_boundary = Boundary();
    m_buildTimes = BuildTimes();

    std::vector<const Triangle*> references;
    LargeMemory::resize(references, m_triangles.size());
    Common::parallelForRanges(0, static_cast<int>(m_triangles.size()), 65536, [&](const Common::IndexRange& range) {
        for (int i = range.begin(); i != range.end(); ++i)
            references[static_cast<std::size_t>(i)] = &m_triangles[static_cast<std::size_t>(i)];
    });

    // Every part reads only the triangles and writes its own member.
    BuildParts parts;
    parts.run(0, m_buildTimes.spaceTree, [&] { m_spaceTree.build(references); });
    parts.run(1, m_buildTimes.uvTree, [&] { m_uvTree.build(references); });
    parts.run(2, m_buildTimes.regionMap, [&] { m_regionMap.build(m_triangles); });
    parts.run(3, m_buildTimes.outline, [&] { m_validBoundary = findBoundaryNew(m_triangles, m_boundary); });
    parts.run(4, m_buildTimes.bounds, [&] {
        calculateBoundsAndCentroid();
        LargeMemory::resize(m_hitUVs, m_triangles.size());
        Common::parallelForRanges(0, static_cast<int>(m_triangles.size()), 65536, [&](const Common::IndexRange& range) {
            for (int i = range.begin(); i != range.end(); ++i) {
                const Triangle& t = m_triangles[static_cast<std::size_t>(i)];
                m_hitUVs[static_cast<std::size_t>(i)] = {t.corners[0].uv, t.uvEdge1, t.uvEdge2};
            }
        });
    });
    if (withScene)
        parts.run(5, m_buildTimes.scene, [&] {
            m_scene->setTriangles(m_triangles, [this](std::size_t bytes) { return allocateSceneBuffer(bytes); });
        });
    {
        std::lock_guard<std::recursive_mutex> gridLock(m_gridLock);
        m_gridCacheLines = 0;
    }
    m_mappingCacheKey.store(nextMappingCacheKey(), std::memory_order_release);
    parts.wait();  // raises the first part's failure, once all are done
    m_buildTimes.total = Common::secondsSince(started);
}

void* MeshScreen::allocateLargeTable(std::size_t bytes) {
    const bool huge = bytes >= LargeMemory::kHugePage;
    const std::size_t alignment = huge ? LargeMemory::kHugePage : 64;
    const std::size_t rounded = std::max<std::size_t>(alignment, (bytes + alignment - 1) / alignment * alignment);
    void* memory = std::aligned_alloc(alignment, rounded);
    if (!memory)
        throw std::bad_alloc();
    if (huge)
        LargeMemory::adviseHugePages(memory, rounded);
    return memory;
}

IntersectionSet MeshScreen::intersectInternal(const Point<double, 3>& from, const Point<double, 3>& through,
                                              int maxHits) const {
    const Point<double, 3> direction = through - from;
    IntersectionSet hits;
    const auto add = [&](const RayScene::Hit& hit) {
        if (hit.triangle < 0 || static_cast<std::size_t>(hit.triangle) >= m_hitUVs.size())
            return false;  // the scene no longer matches the triangle list
        // Filled in place: a finished intersection copied into the set would be read back from
        // the stack as wider words than it was written in, which stalls until the UV arrives.
        Intersection& intersection = hits.append();
        intersection.point = from + direction * static_cast<double>(hit.distance);
        intersection.hasUV = true;
        intersection.uv = m_hitUVs[static_cast<std::size_t>(hit.triangle)].at(hit.u, hit.v);
        intersection.triangleIndex = hit.triangle;
        intersection.side = ScreenMath::sign(direction.dot(Point<double, 3>(hit.nx, hit.ny, hit.nz)));
        return true;
    };
    // Each hit's UV record is fetched while the traversal goes on: even a table that fits in
    // the caches is mostly out of the nearest ones by the time a ray needs its line.
    std::array<RayScene::Hit, RayScene::kMaxHits> found;
    const int count =
        m_scene->intersectAll(from, direction, kHitAdvance, maxHits, found.data(), m_hitUVs.data(), sizeof(HitUV));
    hits.reserve(count);
    for (int i = 0; i < count && add(found[static_cast<std::size_t>(i)]); ++i) {
    }
    if (hits.count() > 1)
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
    hitPoint = from + direction * static_cast<double>(hit.distance);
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
