// The outline of a mesh screen and the tests around it.
#include "PlyraScreen/MeshScreen.h"

#include "PlyraScreen/ScreenMath.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace PlyraScreen {

namespace {

// Orders numbers with not-a-number values last, so that damaged meshes keep the sets sound.
bool lessTotal(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return !std::isnan(a) && std::isnan(b);
    return a < b;
}

// A mesh corner as the outline sees it: one position with one UV (the two sides of a UV seam
// are different corners).
struct Corner {
    Point<double, 3> position;
    Point<double, 2> uv;

    bool operator<(const Corner& o) const {
        const double mine[5] = {position.x, position.y, position.z, uv.x, uv.y};
        const double theirs[5] = {o.position.x, o.position.y, o.position.z, o.uv.x, o.uv.y};
        for (int i = 0; i < 5; ++i) {
            if (lessTotal(mine[i], theirs[i]))
                return true;
            if (lessTotal(theirs[i], mine[i]))
                return false;
        }
        return false;
    }
    bool operator==(const Corner& o) const { return !(*this < o) && !(o < *this); }
};

struct BoundaryEdge {
    Corner from;
    Corner to;
    const Triangle* triangle;

    BoundaryEdge swapped() const { return {to, from, triangle}; }
};

struct ByFrom {
    bool operator()(const BoundaryEdge& a, const BoundaryEdge& b) const { return a.from < b.from; }
};

using EdgeSet = std::multiset<BoundaryEdge, ByFrom>;

// The entry of `set` that starts at `from`, ends at `to` and (when given) belongs to `triangle`.
EdgeSet::iterator findEdge(EdgeSet& set, const Corner& from, const Corner& to, const Triangle* triangle) {
    const BoundaryEdge key{from, to, nullptr};
    auto [it, end] = set.equal_range(key);
    for (; it != end; ++it)
        if (it->to == to && (!triangle || it->triangle == triangle))
            return it;
    return set.end();
}

Corner cornerOf(const Triangle& triangle, int k) {
    return {triangle.corners[static_cast<std::size_t>(k)].position, triangle.corners[static_cast<std::size_t>(k)].uv};
}

bool isUnset(const Point<double, 2>& uv) {
    return uv == kUnsetUV;
}

bool onSegment(const Point<double, 2>& p, const Point<double, 2>& a, const Point<double, 2>& b) {
    constexpr double margin = 1e-9;
    if (p.x < std::min(a.x, b.x) - margin || p.x > std::max(a.x, b.x) + margin || p.y < std::min(a.y, b.y) - margin ||
        p.y > std::max(a.y, b.y) + margin)
        return false;
    const Point<double, 2> ab = b - a;
    const double length = ab.dot(ab);
    Point<double, 2> nearest = a;
    if (length > 0.0) {
        const double t = (p - a).dot(ab) / length;
        nearest = t <= 0.0 ? a : (t >= 1.0 ? b : a + ab * t);
    }
    const Point<double, 2> gap = p - nearest;
    return gap.dot(gap) <= 1e-18;
}

}  // namespace

bool MeshScreen::findBoundaryNew(const std::vector<Triangle>& triangles, Boundary& boundary) {
    boundary = Boundary();

    // Edges used by an odd number of triangles are boundary edges.
    EdgeSet forward, reverse;
    for (const Triangle& triangle : triangles) {
        for (int k = 0; k < 3; ++k) {
            Corner a = cornerOf(triangle, k);
            Corner b = cornerOf(triangle, (k + 1) % 3);
            if (b < a)
                std::swap(a, b);
            const auto found = findEdge(forward, a, b, nullptr);
            if (found != forward.end()) {
                const auto twin = findEdge(reverse, b, a, found->triangle);
                if (twin != reverse.end())
                    reverse.erase(twin);
                forward.erase(found);
            } else {
                forward.insert({a, b, &triangle});
                reverse.insert({b, a, &triangle});
            }
        }
    }
    if (forward.empty())
        return false;

    boundary.points.reserve(forward.size() + 1);
    boundary.uvPoints.reserve(forward.size() + 1);
    boundary.triangles.reserve(forward.size() + 1);
    const auto append = [&boundary](const Corner& corner, const Triangle* triangle) {
        boundary.points.push_back(corner.position);
        boundary.uvPoints.push_back(corner.uv);
        boundary.triangles.push_back(triangle);
    };

    EdgeSet* current = &forward;
    EdgeSet* other = &reverse;
    const BoundaryEdge start = *forward.begin();
    append(start.from, start.triangle);
    bool valid = !isUnset(start.from.uv);
    const auto consume = [&](EdgeSet::iterator edge) {
        const BoundaryEdge taken = *edge;
        append(taken.to, taken.triangle);
        valid = valid && !isUnset(taken.to.uv);
        current->erase(edge);
        const auto twin = findEdge(*other, taken.to, taken.from, taken.triangle);
        if (twin != other->end())
            other->erase(twin);
    };
    consume(forward.begin());

    int idlePasses = 0;
    for (;;) {
        if (boundary.points.back() == boundary.points.front()) {
            if (!forward.empty()) {
                LOG4CXX_WARN(log, "Multiple boundaries are not currently supported and there are "
                                      << forward.size() << " unprocessed edges remaining in screen mesh!");
                return false;
            }
            return valid;
        }
        bool consumed = false;
        for (;;) {
            const Corner last{boundary.points.back(), boundary.uvPoints.back()};
            const auto next = current->lower_bound(BoundaryEdge{last, last, nullptr});
            if (next == current->end() || !(next->from == last))
                break;
            consume(next);
            consumed = true;
        }
        if (!consumed) {
            std::swap(current, other);
            // Neither set goes on from here (a mesh whose edges do not close): give up.
            if (++idlePasses == 2)
                return false;
        } else {
            idlePasses = 0;
        }
    }
}

bool MeshScreen::checkParameterization(const std::vector<Triangle>& triangles) {
    if (triangles.empty())
        return false;
    const Point<double, 2> first = triangles.front().corners[0].uv;
    for (const Triangle& triangle : triangles)
        for (const MeshVertex& corner : triangle.corners)
            if (corner.uv.x != first.x || corner.uv.y != first.y)
                return true;
    return false;
}

bool MeshScreen::pointWithinBoundary(const std::vector<Point<double, 2>>& polygon, const Point<double, 2>& p) {
    if (polygon.empty())
        return false;
    bool inside = false;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point<double, 2>& cur = polygon[i];
        const Point<double, 2>& prev = polygon[i == 0 ? n - 1 : i - 1];
        if ((p.y < cur.y) != (p.y < prev.y) && p.x < (prev.x - cur.x) * (p.y - cur.y) / (prev.y - cur.y) + cur.x)
            inside = !inside;
        if (onSegment(p, cur, prev))
            return true;
    }
    return inside;
}

bool MeshScreen::withinBoundingBoxUV(const Point<double, 2>& uv) const {
    return uv.x >= m_uvBoundsMin.x && uv.x <= m_uvBoundsMax.x && uv.y >= m_uvBoundsMin.y && uv.y <= m_uvBoundsMax.y;
}

void MeshScreen::sampleBoundary(std::vector<ScreenPolyline>& outline) const {
    if (m_boundary.points.empty())
        return;
    if (outline.empty())
        outline.emplace_back();
    outline.front() = m_boundary.points;
}

void MeshScreen::sampleBoundaryUV(std::vector<Point<double, 2>>& outline) const {
    outline = m_boundary.uvPoints;
}

Point<double, 3> MeshScreen::getPointOnMeshEdge(const Point<double, 3>& point) const {
    const int k = std::min(m_uvTree.maxDepth(), 5);
    if (static_cast<long long>(m_triangles.size()) < 100LL * k)
        return point;
    Point<double, 3> a, b;
    findMostInflectionEdgeInTriangles(m_spaceTree.findKNearest(point, 2 * k), a, b);
    const Point<double, 3> ab = b - a;
    const double t = (point - a).dot(ab) / ab.dot(ab);
    const Point<double, 3> candidate = (t >= 0.0 && t <= 1.0) ? a + ab * t : (t > 1.0 ? b : a);
    return (candidate - point).length() < 0.5 ? candidate : point;
}

void MeshScreen::findMostInflectionEdgeInTriangles(const std::vector<const Triangle*>& triangles, Point<double, 3>& a,
                                                   Point<double, 3>& b) {
    double lowest = std::numeric_limits<double>::max();
    for (const Triangle* first : triangles) {
        for (const Triangle* second : triangles) {
            std::vector<Point<double, 3>> shared;
            for (const MeshVertex& mine : first->corners)
                for (const MeshVertex& theirs : second->corners)
                    if ((mine.position - theirs.position).length() < 1e-6)
                        shared.push_back(mine.position);
            if (shared.size() != 2)
                continue;
            const double bend = first->normal.dot(second->normal);
            if (bend < lowest) {
                lowest = bend;
                a = shared[0];
                b = shared[1];
            }
        }
    }
}

}  // namespace PlyraScreen
