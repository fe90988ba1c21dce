// The outline of a mesh screen and the tests around it.
#include "PlyraScreen/MeshScreen.h"

#include "PlyraScreen/ScreenMath.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

// Corners by value, each stored once and named by its place in `corners`. Equal corners are
// those that neither orders before the other (all not-a-number values alike, -0 and 0 alike).
class CornerTable {
public:
    explicit CornerTable(std::size_t expected) : m_slots(std::max<std::size_t>(16, roundUp(2 * expected)), kEmpty) {
        corners.reserve(expected);
    }

    std::uint32_t intern(const Corner& corner) {
        if (2 * (corners.size() + 1) > m_slots.size())
            grow();
        const std::uint64_t hash = hashOf(corner);
        std::size_t slot = hash & (m_slots.size() - 1);
        for (;; slot = (slot + 1) & (m_slots.size() - 1)) {
            const std::uint32_t id = m_slots[slot];
            if (id == kEmpty)
                break;
            if (m_hashes[id] == hash && corners[id] == corner)
                return id;
        }
        const auto id = static_cast<std::uint32_t>(corners.size());
        m_slots[slot] = id;
        corners.push_back(corner);
        m_hashes.push_back(hash);
        return id;
    }

    std::vector<Corner> corners;

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    static std::size_t roundUp(std::size_t n) {
        std::size_t size = 1;
        while (size < n)
            size *= 2;
        return size;
    }

    static std::uint64_t bitsOf(double value) {
        if (std::isnan(value))
            value = std::numeric_limits<double>::quiet_NaN();
        else if (value == 0.0)
            value = 0.0;
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    static std::uint64_t hashOf(const Corner& c) {
        std::uint64_t hash = 0x9E3779B97F4A7C15ull;
        for (const double value : {c.position.x, c.position.y, c.position.z, c.uv.x, c.uv.y}) {
            hash ^= bitsOf(value);
            hash *= 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        }
        return hash;
    }

    void grow() {
        std::vector<std::uint32_t> slots(m_slots.size() * 2, kEmpty);
        for (std::uint32_t id = 0; id < corners.size(); ++id) {
            std::size_t slot = m_hashes[id] & (slots.size() - 1);
            while (slots[slot] != kEmpty)
                slot = (slot + 1) & (slots.size() - 1);
            slots[slot] = id;
        }
        m_slots.swap(slots);
    }

    std::vector<std::uint32_t> m_slots;
    std::vector<std::uint64_t> m_hashes;
};

// The edges of an odd number of triangles, found by a hash table of the edges seen: each edge
// between corners `low` < `high`, with the triangle that used it last and the number of that
// use (its place in the order the outline walk prefers).
class EdgeParity {
public:
    struct Edge {
        std::uint32_t low, high;
        std::uint32_t triangle;
        std::uint32_t order;  // kUnused while an even number of triangles share the edge
    };
    static constexpr std::uint32_t kUnused = 0xFFFFFFFFu;

    explicit EdgeParity(std::size_t expected) : m_slots(roundUp(2 * expected + 16), kEmpty) { edges.reserve(expected); }

    void toggle(std::uint32_t low, std::uint32_t high, std::uint32_t triangle) {
        if (2 * (edges.size() + 1) > m_slots.size())
            grow();
        const std::uint64_t key = (std::uint64_t(low) << 32) | high;
        std::size_t slot = mix(key) & (m_slots.size() - 1);
        for (;; slot = (slot + 1) & (m_slots.size() - 1)) {
            const std::uint32_t id = m_slots[slot];
            if (id == kEmpty)
                break;
            Edge& edge = edges[id];
            if (edge.low == low && edge.high == high) {
                if (edge.order == kUnused) {
                    edge.order = m_uses++;
                    edge.triangle = triangle;
                    ++open;
                } else {
                    edge.order = kUnused;
                    --open;
                }
                return;
            }
        }
        m_slots[slot] = static_cast<std::uint32_t>(edges.size());
        edges.push_back({low, high, triangle, m_uses++});
        ++open;
    }

    std::vector<Edge> edges;
    std::size_t open = 0;  // edges used an odd number of times

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    static std::size_t roundUp(std::size_t n) {
        std::size_t size = 1;
        while (size < n)
            size *= 2;
        return size;
    }
    static std::uint64_t mix(std::uint64_t key) {
        key ^= key >> 33;
        key *= 0xFF51AFD7ED558CCDull;
        key ^= key >> 33;
        return key;
    }
    void grow() {
        std::vector<std::uint32_t> slots(m_slots.size() * 2, kEmpty);
        for (std::uint32_t id = 0; id < edges.size(); ++id) {
            const std::uint64_t key = (std::uint64_t(edges[id].low) << 32) | edges[id].high;
            std::size_t slot = mix(key) & (slots.size() - 1);
            while (slots[slot] != kEmpty)
                slot = (slot + 1) & (slots.size() - 1);
            slots[slot] = id;
        }
        m_slots.swap(slots);
    }

    std::vector<std::uint32_t> m_slots;
    std::uint32_t m_uses = 0;
};

// The open edges leaving each corner, in the order of their use: one list for the edges
// walked from their lower corner, one for those walked from their higher corner.
struct Departures {
    std::vector<std::uint32_t> start;  // per corner, into `edges`; one more entry at the end
    std::vector<std::uint32_t> edges;
    std::vector<std::uint32_t> next;  // per corner: the first entry not known to be taken

    Departures(std::size_t cornerCount, const std::vector<std::uint32_t>& open,
               const std::vector<EdgeParity::Edge>& all, bool fromLow)
        : start(cornerCount + 1, 0), edges(open.size()) {
        for (const std::uint32_t e : open)
            ++start[(fromLow ? all[e].low : all[e].high) + 1];
        for (std::size_t c = 0; c < cornerCount; ++c)
            start[c + 1] += start[c];
        next.assign(start.begin(), start.end() - 1);
        std::vector<std::uint32_t> fill(next);
        for (const std::uint32_t e : open)
            edges[fill[fromLow ? all[e].low : all[e].high]++] = e;
    }

    // The first edge from `corner` not yet taken; kNone when there is none.
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::uint32_t first(std::uint32_t corner, const std::vector<char>& taken) {
        std::uint32_t& i = next[corner];
        while (i < start[corner + 1] && taken[edges[i]])
            ++i;
        return i < start[corner + 1] ? edges[i] : kNone;
    }
};

}  // namespace

bool MeshScreen::findBoundaryNew(const std::vector<Triangle>& triangles, Boundary& boundary) {
    boundary = Boundary();

    // Edges used by an odd number of triangles are boundary edges.
    CornerTable table(triangles.size() + 16);
    EdgeParity parity(triangles.size() * 3 / 2 + 16);
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        std::array<std::uint32_t, 3> ids;
        for (int k = 0; k < 3; ++k)
            ids[static_cast<std::size_t>(k)] = table.intern(cornerOf(triangles[t], k));
        for (std::size_t k = 0; k < 3; ++k) {
            std::uint32_t a = ids[k], b = ids[(k + 1) % 3];
            if (table.corners[b] < table.corners[a])
                std::swap(a, b);
            parity.toggle(a, b, static_cast<std::uint32_t>(t));
        }
    }
    if (parity.open == 0)
        return false;

    // The open edges in the order of their last use: the order in which the walk tries edges
    // that leave one corner.
    std::vector<std::uint32_t> open;
    open.reserve(parity.open);
    for (std::uint32_t e = 0; e < parity.edges.size(); ++e)
        if (parity.edges[e].order != EdgeParity::kUnused)
            open.push_back(e);
    std::sort(open.begin(), open.end(),
              [&parity](std::uint32_t a, std::uint32_t b) { return parity.edges[a].order < parity.edges[b].order; });
    const std::vector<Corner>& corners = table.corners;
    const std::vector<EdgeParity::Edge>& edges = parity.edges;
    Departures fromLow(corners.size(), open, edges, true);
    Departures fromHigh(corners.size(), open, edges, false);
    std::vector<char> taken(edges.size(), 0);
    std::size_t left = open.size();

    boundary.points.reserve(open.size() + 1);
    boundary.uvPoints.reserve(open.size() + 1);
    boundary.triangles.reserve(open.size() + 1);
    const auto append = [&](std::uint32_t corner, std::uint32_t triangle) {
        boundary.points.push_back(corners[corner].position);
        boundary.uvPoints.push_back(corners[corner].uv);
        boundary.triangles.push_back(&triangles[triangle]);
    };

    // The walk starts with the edge from the least corner (the first used of several).
    std::uint32_t start = open.front();
    for (const std::uint32_t e : open)
        if (corners[edges[e].low] < corners[edges[start].low])
            start = e;
    append(edges[start].low, edges[start].triangle);
    bool valid = !isUnset(corners[edges[start].low].uv);
    bool forward = true;  // walking edges from their lower corner
    std::uint32_t last = edges[start].low;
    const auto consume = [&](std::uint32_t e) {
        const EdgeParity::Edge& edge = edges[e];
        last = forward ? edge.high : edge.low;
        append(last, edge.triangle);
        valid = valid && !isUnset(corners[last].uv);
        taken[e] = 1;
        --left;
    };
    consume(start);

    int idlePasses = 0;
    for (;;) {
        if (boundary.points.back() == boundary.points.front()) {
            if (left > 0) {
                LOG4CXX_WARN(log, "Multiple boundaries are not currently supported and there are "
                                      << left << " unprocessed edges remaining in screen mesh!");
                return false;
            }
            return valid;
        }
        bool consumed = false;
        for (;;) {
            const std::uint32_t next = (forward ? fromLow : fromHigh).first(last, taken);
            if (next == Departures::kNone)
                break;
            consume(next);
            consumed = true;
        }
        if (!consumed) {
            forward = !forward;
            // Neither direction goes on from here (a mesh whose edges do not close): give up.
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
