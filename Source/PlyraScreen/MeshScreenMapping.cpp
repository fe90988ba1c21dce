// The mapping between screen coordinates and mesh points, its cache and the extrapolation
// beyond the mesh.
#include "PlyraScreen/MeshScreen.h"

#include "PlyraScreen/RayScene.h"
#include "PlyraScreen/ScreenMath.h"
#include "Common/Numbers.h"
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <limits>

namespace PlyraScreen {

namespace {

std::string text(const Point<double, 2>& uv) {
    return "(" + Common::numberToString(uv.x) + "," + Common::numberToString(uv.y) + ")";
}

std::string text(const Point<double, 3>& p) {
    return "(" + Common::numberToString(p.x) + "," + Common::numberToString(p.y) + "," + Common::numberToString(p.z) +
           ")";
}

std::string text(const Triangle* triangle) {
    if (!triangle)
        return "null triangle ptr";
    return text(triangle->uvCentroid) + " - <" + text(triangle->corners[0].uv) + ", " + text(triangle->corners[1].uv) +
           ", " + text(triangle->corners[2].uv) + ">";
}

bool isFinite(const Point<double, 3>& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The parameters (s, t) of uv along the triangle's UV edges; false for a triangle degenerate in UV.
bool uvParameters(const Triangle& triangle, const Point<double, 2>& uv, double& s, double& t) {
    const double det = triangle.uvDeterminant;
    if (det == 0.0)
        return false;
    // Cramer's rule for uv - corner0 = s * uvEdge1 + t * uvEdge2. With corner0 at (0, 0), edges
    // (1, 0) and (0, 1) and determinant 1, uv (0.25, 0.5) gives s = 0.25 and t = 0.5. Values
    // outside the triangle are passed on, because extrapolateUV depends on getting them.
    const double a = uv.x - triangle.corners[0].uv.x;
    const double b = uv.y - triangle.corners[0].uv.y;
    s = (a * triangle.uvEdge2.y - b * triangle.uvEdge2.x) / det;
    t = (b * triangle.uvEdge1.x - a * triangle.uvEdge1.y) / det;
    return true;
}

}  // namespace

// Intersects the triangle that findClosestTriangle picks with the line through p along its normal,
// and turns the hit's edge parameters into a UV. kUnsetUV covers no parameterization, no triangle
// and no hit alike.
Point<double, 2> MeshScreen::mapInto2D(const Point<double, 3>& p, bool extrapolate) const {
    if (!hasParameterization())
        return kUnsetUV;
    const Triangle* triangle = findClosestTriangle(p, extrapolate);
    if (!triangle)
        return kUnsetUV;
    double t = 0.0, s = 0.0, u = 0.0;
    Point<double, 3> hit;
    if (!triangle->intersectLine(p, p + triangle->normal, extrapolate, t, hit, s, u))
        return kUnsetUV;
    return triangle->uvAt(s, u);
}

// Tries the cache, then the region map, then extrapolation. The return value alone tells whether
// out is an answer: a cached entry is copied into out even when the call goes on to return false.
bool MeshScreen::mapInto3D(const Point<double, 2>& uv, Point<double, 3>& out, bool extrapolate) const {
    using State = MappingInto3D::State;
    if (!hasParameterization())
        return false;

    if (const std::optional<MappingInto3D> cached = checkMapInto3DCache(uv)) {
        out = cached->point;
        switch (cached->state) {
        case State::OnScreen:
            LOG4CXX_TRACE(log, "good job cache! found " << text(uv) << " which maps to on screen" << text(out));
            return true;
        case State::Extrapolated:
            LOG4CXX_TRACE(log, "good job cache! found " << text(uv) << " which maps to extrapolated" << text(out));
            return extrapolate;
        // An earlier call without extrapolation recorded this miss. If the present call allows it,
        // the point is worked out now and stored again as Extrapolated.
        case State::OutOfBounds: {
            LOG4CXX_TRACE(log, "good job cache! found " << text(uv) << "but non extrapolated out of bounds");
            if (!extrapolate)
                return false;
            const Point<double, 3> extrapolated = extrapolateUV(uv);
            if (!isFinite(extrapolated))
                return false;  // nothing to extrapolate from
            out = extrapolated;
            LOG4CXX_TRACE(log, "extrapolated out of bounds point: " << text(uv));
            addToMapInto3DCache(uv, out, State::Extrapolated);
            return true;
        }
        }
        LOG4CXX_TRACE(log, "found mislabeled point in cache: " << text(uv));
        return false;
    }
    LOG4CXX_TRACE(log, ":-( not in cache (yet)  " << text(uv));

    const RegionMap::Box& box = m_regionMap.box();
    if (!m_regionMap.empty() && !(uv.x < box.uLow || uv.x > box.uHigh || uv.y < box.vLow || uv.y > box.vHigh)) {
        const RegionMap::Found found = m_regionMap.find(uv);
        if (found.found) {
            if (!found.triangle) {
                LOG4CXX_WARN(log, "RegionMap corrupted???");
                return false;
            }
            double s = 0.0, t = 0.0;
            // s and t are weights along the two edges from the first corner, so inside means
            // neither is negative and their sum is at most 1: (0.3, 0.6) is inside, (0.6, 0.6) is
            // beyond the opposite edge. A point that fails is handled below like one outside the
            // mesh.
            if (uvParameters(*found.triangle, uv, s, t) && s >= 0.0 && t >= 0.0 && s + t <= 1.0) {
                out = found.triangle->pointAt(s, t);
                addToMapInto3DCache(uv, out, State::OnScreen);
                return true;
            }
            LOG4CXX_WARN(log, "RegionMap thought the point was in this triangle, but the triangle disagrees: "
                                  << text(uv) << text(found.triangle));
        }
    }
    LOG4CXX_TRACE(log, "out of bounds: " << text(uv));

    if (!extrapolate) {
        // Remembering the miss spares the next lookup the region map. The stored point is just
        // what the caller passed in; the state marks it as no answer.
        addToMapInto3DCache(uv, out, State::OutOfBounds);
        LOG4CXX_TRACE(log, "extrapolate is false; failed to find triangle for point: " << text(uv));
        return false;
    }
    const Point<double, 3> extrapolated = extrapolateUV(uv);
    if (!isFinite(extrapolated))
        return false;  // nothing to extrapolate from: no answer rather than a cached not-a-number
    out = extrapolated;
    LOG4CXX_TRACE(log, "found via extrapolate: " << text(uv));
    addToMapInto3DCache(uv, out, State::Extrapolated);
    return true;
}

namespace {

// The UV-to-point caches of one thread: a few meshes' worth, each a ring of recent answers
// named by the key of the mesh state it was filled from.
struct ThreadMappingCaches {
    static constexpr int kCapacity = 20;
    static constexpr int kMeshes = 4;
    struct Ring {
        std::uint64_t key = 0;  // 0: unused
        std::array<MeshScreen::MappingInto3D, kCapacity> entries;
        int size = 0;
        int cursor = 0;
        // The value of uses when the ring was last found or taken. Unused rings keep 0, so take
        // fills them before it evicts one in use.
        std::uint64_t lastUse = 0;
    };
    std::array<Ring, kMeshes> rings;
    std::uint64_t uses = 0;

    // The ring of `key`, when this thread has one.
    Ring* find(std::uint64_t key) {
        for (Ring& ring : rings)
            if (ring.key == key) {
                ring.lastUse = ++uses;
                return &ring;
            }
        return nullptr;
    }
    // The ring of `key`, taking over the one used least recently when there is none.
    Ring& take(std::uint64_t key) {
        if (Ring* ring = find(key))
            return *ring;
        // With rings last used at 9, 4, 7 and 12, the second is given up. It is emptied before it
        // gets the new key, so answers for the old mesh state cannot be found under the new one.
        Ring* oldest = &rings[0];
        for (Ring& ring : rings)
            if (ring.lastUse < oldest->lastUse)
                oldest = &ring;
        *oldest = Ring();
        oldest->key = key;
        oldest->lastUse = ++uses;
        return *oldest;
    }
};

// Each thread has its own rings, so lookups need no lock, and a new thread starts with nothing
// cached.
ThreadMappingCaches& threadMappingCaches() {
    thread_local ThreadMappingCaches caches;
    return caches;
}

}  // namespace

// Counting starts at 1 because 0 marks an unused ring. Relaxed order is enough here, since
// fetch_add by itself hands out distinct numbers.
std::uint64_t MeshScreen::nextMappingCacheKey() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::optional<MeshScreen::MappingInto3D> MeshScreen::checkMapInto3DCache(const Point<double, 2>& uv) const {
    ThreadMappingCaches::Ring* ring = threadMappingCaches().find(m_mappingCacheKey.load(std::memory_order_acquire));
    if (!ring)
        return std::nullopt;
    // The walk starts at the cursor, which is the last hit or the newest entry, and wraps around:
    // with size 5 and cursor 3 the order is 3, 4, 0, 1, 2. Repeated queries for one uv thus match
    // at the first step.
    for (int k = 0; k < ring->size; ++k) {
        const int index = (ring->cursor + k) % ring->size;
        const MappingInto3D& entry = ring->entries[static_cast<std::size_t>(index)];
        if (entry.uv.x == uv.x && entry.uv.y == uv.y) {
            ring->cursor = index;
            return entry;
        }
    }
    return std::nullopt;
}

void MeshScreen::addToMapInto3DCache(const Point<double, 2>& uv, const Point<double, 3>& point,
                                     MappingInto3D::State state) const {
    ThreadMappingCaches::Ring& ring = threadMappingCaches().take(m_mappingCacheKey.load(std::memory_order_acquire));
    const MappingInto3D entry{uv, point, state};
    if (ring.size < ThreadMappingCaches::kCapacity) {
        ring.entries[static_cast<std::size_t>(ring.size)] = entry;
        ring.cursor = ring.size++;
    } else {
        // A full ring overwrites the entry after the cursor, and hits move the cursor too. After a
        // hit at index 7 the next answer replaces index 8, whether or not that is the oldest.
        ring.cursor = (ring.cursor + 1) % ring.size;
        ring.entries[static_cast<std::size_t>(ring.cursor)] = entry;
    }
}

// Treats the nearest triangles in UV as endless planes, asks each where uv would lie on it, and
// averages the answers that agree best. A depth of 6 visits up to 12 triangles and keeps up to 6
// points. With no usable triangle the result is not finite, which mapInto3D checks.
Point<double, 3> MeshScreen::extrapolateUV(const Point<double, 2>& uv) const {
    const int k = std::min(m_uvTree.maxDepth(), 15);  // the tree's depth serves as the neighbour count
    const int limit = 2 * k;
    std::vector<Point<double, 3>> candidates;
    int visited = 0;
    for (KDTree::NearestIterator it(m_uvTree, uv); !it.atEnd() && visited < limit; it.advance(), ++visited) {
        const Triangle& triangle = *it.current();
        double s = 0.0, t = 0.0;
        if (uvParameters(triangle, uv, s, t))
            candidates.push_back(triangle.pointAt(s, t));
    }
    return filterOutliersAndAverage(static_cast<std::size_t>(k), candidates);
}

// Drops the point farthest from the mean, renews the mean and repeats until keep points are left,
// because an outlier pulls the mean towards itself. For 0, 1, 3 and 20 on one axis and keep 2, the
// mean 6 drops 20, the mean 4/3 drops 3, and the result is 0.5. The caller's vector is reordered
// and shortened.
Point<double, 3> MeshScreen::filterOutliersAndAverage(std::size_t keep, std::vector<Point<double, 3>>& points) {
    keep = std::min(keep, points.size());
    const auto mean = [&points] {
        Point<double, 3> sum;
        for (const Point<double, 3>& p : points)
            sum += p;
        return sum / static_cast<double>(points.size());
    };
    Point<double, 3> centre = mean();
    while (points.size() > keep) {
        std::sort(points.begin(), points.end(), [&centre](const Point<double, 3>& a, const Point<double, 3>& b) {
            return ScreenMath::squaredLength(a - centre) < ScreenMath::squaredLength(b - centre);
        });
        points.pop_back();
        centre = mean();
    }
    return centre;
}

// Keeps the hits on the wanted side, or all of them when side is 0. When none remain, the answer
// is a single entry with just its point set, taken from rayPointNearestBoundary.
IntersectionSet MeshScreen::intersectExtrapolatedWithSpecifiedNormal(const Point<double, 3>& from,
                                                                     const Point<double, 3>& through, int side) const {
    const IntersectionSet hits = intersectInternal(from, through, RayScene::kMaxHits);
    IntersectionSet kept;
    for (const Intersection& hit : hits)
        if (side == 0 || side == hit.side)
            kept.add(hit);
    if (!kept.empty())
        return kept;
    Intersection nearBoundary;
    nearBoundary.point = rayPointNearestBoundary(Ray(from, through), side);
    return IntersectionSet(nearBoundary);
}

// Picks the boundary point whose direction from ray.second is most nearly parallel to the ray,
// forwards or backwards. The returned direction comes from the ray, not from the mesh. A result of
// -1 means no point qualified, and point is then left as it was.
int MeshScreen::findBoundaryPointAndNormal(const Ray& ray, int side, Point<double, 3>& point,
                                           Point<double, 3>& direction) const {
    const Point<double, 3> d = ScreenMath::unit(ray.second - ray.first);
    direction = side != 0 ? d * static_cast<double>(side) : d;
    int best = -1;
    double bestValue = -1.0;
    for (std::size_t i = 0; i < m_boundary.points.size(); ++i) {
        const Point<double, 3> q = ScreenMath::unit(m_boundary.points[i] - ray.second);
        const double value = std::abs(d.dot(q));
        if (!(value > bestValue))
            continue;
        const Triangle* triangle = m_boundary.triangles[i];
        // With a side given, a boundary point counts if it has a triangle whose normal faces along
        // the ray for 1, or against it for -1.
        if (side != 0 && !(triangle && side == ScreenMath::sign(triangle->normal.dot(d))))
            continue;
        point = m_boundary.points[i];
        best = static_cast<int>(i);
        bestValue = value;
    }
    return best;
}

namespace {

struct ClosestOnSegment {
    bool ok = false;
    Point<double, 3> onRay;
    double gap = 0.0;
};

// The closest points of segment s0-s1 and the ray from a through b (not behind a).
ClosestOnSegment closestToRay(const Point<double, 3>& s0, const Point<double, 3>& s1, const Point<double, 3>& a,
                              const Point<double, 3>& b) {
    ClosestOnSegment result;
    const Point<double, 3> e = b - a;
    const Point<double, 3> f = s1 - s0;
    const Point<double, 3> g = s0 - a;
    // den is the squared length of the cross product of e and f, so it is 0 for parallel lines,
    // which have no single closest pair.
    const double den = e.dot(e) * f.dot(f) - f.dot(e) * f.dot(e);
    if (f.length() < 1e-10 || e.length() < 1e-10 || std::abs(den) < 1e-10)
        return result;
    double sigma = (e.dot(g) * f.dot(e) - e.dot(e) * f.dot(g)) / den;
    double tau = (f.dot(e) * sigma + e.dot(g)) / e.dot(e);
    sigma = std::clamp(sigma, 0.0, 1.0);
    tau = std::max(tau, 0.0);
    const Point<double, 3> onSegment = s0 + f * sigma;
    result.ok = true;
    result.onRay = a + e * tau;
    result.gap = ScreenMath::squaredLength(onSegment - result.onRay);
    return result;
}

}  // namespace

Point<double, 3> MeshScreen::rayPointNearestBoundary(const Ray& ray, int side) const {
    Point<double, 3> nearest, direction;
    const int i = findBoundaryPointAndNormal(ray, side, nearest, direction);
    if (i < 0)
        return {};
    const std::size_t n = m_boundary.points.size();
    // A single boundary point has no edges, so it is projected onto the ray, and anything behind
    // the start is pulled back to the start.
    if (n == 1) {
        const Point<double, 3> d = ray.second - ray.first;
        const double length = d.dot(d);
        if (length != 0.0) {
            const double t = (nearest - ray.first).dot(d) / length;
            if (t > 0.0)
                return ray.first + d * t;
        }
        return ray.first;
    }
    const std::size_t index = static_cast<std::size_t>(i);
    // The boundary is treated as a closed loop: with 5 points, index 0 has the neighbours 4 and 1.
    const Point<double, 3>& previous = m_boundary.points[(index + n - 1) % n];
    const Point<double, 3>& next = m_boundary.points[(index + 1) % n];
    const ClosestOnSegment before = closestToRay(previous, nearest, ray.first, ray.second);
    const ClosestOnSegment after = closestToRay(nearest, next, ray.first, ray.second);
    // Neither edge gave a usable pair, so the boundary point itself is returned, which need not
    // lie on the ray.
    if (!before.ok && !after.ok)
        return nearest;
    if (!after.ok)
        return before.onRay;
    if (!before.ok)
        return after.onRay;
    return after.gap > before.gap ? before.onRay : after.onRay;
}

// These are the face normals of the triangles found, not corner normals; the second parameter
// takes no part.
std::vector<Point<double, 3>> MeshScreen::getNearestNormals(const Point<double, 3>& point,
                                                            const Point<double, 3>& /*second*/, int k) const {
    std::vector<Point<double, 3>> normals;
    for (const Triangle* triangle : m_spaceTree.findKNearest(point, k))
        normals.push_back(triangle->normal);
    return normals;
}

}  // namespace PlyraScreen
