// The outline of a mesh screen and the tests around it.
#include "PlyraScreen/MeshScreen.h"

#include "PlyraScreen/LargeMemory.h"
#include "PlyraScreen/ScreenMath.h"
#include "Common/ParallelFor.h"
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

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

// The room of an open-addressing table for `count` entries: a power of two, at least twice
// the count and at least 16 slots.
std::size_t tableSlots(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    return size;
}

// Corners by value, each stored once and named by its place in `corners`. Equal corners are
// those that neither orders before the other (all not-a-number values alike, -0 and 0 alike).
class CornerTable {
public:
    explicit CornerTable(std::size_t expected) : m_slots(tableSlots(expected), kEmpty) { corners.reserve(expected); }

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

    static std::uint64_t hashOf(const Corner& c) {
        std::uint64_t hash = 0x9E3779B97F4A7C15ull;
        for (const double value : {c.position.x, c.position.y, c.position.z, c.uv.x, c.uv.y}) {
            hash ^= bitsOf(value);
            hash *= 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        }
        return hash;
    }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    static std::uint64_t bitsOf(double value) {
        if (std::isnan(value))
            value = std::numeric_limits<double>::quiet_NaN();
        else if (value == 0.0)
            value = 0.0;
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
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

// An open edge (used by an odd number of triangles) between corners `low` < `high` of the
// corner table, with the triangle that used it last and that use's place in the mesh
// (3 x triangle + side): the order in which the walk tries edges that leave one corner.
struct OpenEdge {
    std::uint32_t low, high;
    std::uint32_t triangle;
    std::uint32_t order;
};

// The two corners of the side used at `use` (3 x triangle + side), lesser first.
std::pair<Corner, Corner> sideOf(const std::vector<Triangle>& triangles, std::uint32_t use) {
    const Triangle& t = triangles[use / 3];
    const int k = static_cast<int>(use % 3);
    Corner a = cornerOf(t, k), b = cornerOf(t, (k + 1) % 3);
    if (b < a)
        std::swap(a, b);
    return {a, b};
}

// The same value for both ways round a side.
std::uint64_t hashOfSide(std::uint64_t ha, std::uint64_t hb) {
    return std::min(ha, hb) * 0x9E3779B97F4A7C15ull ^ std::max(ha, hb);
}
std::uint64_t hashOfSide(const Corner& a, const Corner& b) {
    return hashOfSide(CornerTable::hashOf(a), CornerTable::hashOf(b));
}

// Corner equality as the ordering sees it, without ordering.
bool sameValue(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}
bool sameCorner(const Corner& a, const Corner& b) {
    return sameValue(a.position.x, b.position.x) && sameValue(a.position.y, b.position.y) &&
           sameValue(a.position.z, b.position.z) && sameValue(a.uv.x, b.uv.x) && sameValue(a.uv.y, b.uv.y);
}

// One bucket's uses counted exactly: sides are the same when their corners are (either way
// round). Appends the last use of each edge used an odd number of times.
void countBucketExactly(const std::vector<Triangle>& triangles, const std::uint32_t* uses, const std::uint64_t* hashes,
                        std::size_t count, std::vector<std::uint32_t>& open) {
    struct Seen {
        Corner a, b;  // as the first use had them
        std::uint64_t hash;
        std::uint32_t lastUse;
        bool open;
    };
    std::vector<Seen> seen;
    seen.reserve(count);
    const std::size_t size = tableSlots(count);
    std::vector<std::uint32_t> slots(size, 0xFFFFFFFFu);
    for (std::size_t i = 0; i < count; ++i) {
        constexpr std::size_t kAhead = 8;  // the triangles of later uses are fetched meanwhile
        if (i + kAhead < count) {
            const std::uint32_t later = uses[i + kAhead];
            const Triangle& t = triangles[later / 3];
            __builtin_prefetch(&t.corners[later % 3]);
            __builtin_prefetch(&t.corners[(later + 1) % 3]);
        }
        const std::uint32_t use = uses[i];
        const std::uint64_t hash = hashes[i];
        const Triangle& t = triangles[use / 3];
        const int k = static_cast<int>(use % 3);
        const Corner a = cornerOf(t, k), b = cornerOf(t, (k + 1) % 3);
        std::size_t slot = (hash ^ (hash >> 29)) & (size - 1);
        for (;; slot = (slot + 1) & (size - 1)) {
            const std::uint32_t id = slots[slot];
            if (id == 0xFFFFFFFFu) {
                slots[slot] = static_cast<std::uint32_t>(seen.size());
                seen.push_back({a, b, hash, use, true});
                break;
            }
            Seen& other = seen[id];
            if (other.hash == hash && ((sameCorner(other.a, a) && sameCorner(other.b, b)) ||
                                       (sameCorner(other.a, b) && sameCorner(other.b, a)))) {
                other.open = !other.open;
                if (other.open)
                    other.lastUse = use;
                break;
            }
        }
    }
    for (const Seen& edge : seen)
        if (edge.open)
            open.push_back(edge.lastUse);
}

constexpr std::uint32_t kNoPartner = 0xFFFFFFFFu;

// One bucket's uses counted by their hashes alone: uses of equal hash are taken for one edge,
// and each use but an edge's first notes that first use in `partner`, to be checked against
// the corners afterwards. Appends the last use of each edge used an odd number of times.
void countBucketByHash(const std::uint32_t* uses, const std::uint64_t* hashes, std::size_t count,
                       std::uint32_t* partner, std::vector<std::uint32_t>& open) {
    struct Seen {
        std::uint64_t hash;
        std::uint32_t firstUse;
        std::uint32_t lastUse;  // the last use that left the edge open
        bool open;
    };
    std::vector<Seen> seen;
    seen.reserve(count);
    const std::size_t size = tableSlots(count);
    std::vector<std::uint32_t> slots(size, 0xFFFFFFFFu);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t use = uses[i];
        const std::uint64_t hash = hashes[i];
        std::size_t slot = (hash ^ (hash >> 29)) & (size - 1);
        for (;; slot = (slot + 1) & (size - 1)) {
            const std::uint32_t id = slots[slot];
            if (id == 0xFFFFFFFFu) {
                slots[slot] = static_cast<std::uint32_t>(seen.size());
                seen.push_back({hash, use, use, true});
                partner[use] = kNoPartner;
                break;
            }
            Seen& other = seen[id];
            if (other.hash == hash) {
                other.open = !other.open;
                if (other.open)
                    other.lastUse = use;
                partner[use] = other.firstUse;
                break;
            }
        }
    }
    for (const Seen& edge : seen)
        if (edge.open)
            open.push_back(edge.lastUse);
}

// Whether the sides used at `use` and `other` have the same corners, either way round.
bool sameSide(const std::vector<Triangle>& triangles, std::uint32_t use, std::uint32_t other) {
    const Triangle& t = triangles[use / 3];
    const Triangle& o = triangles[other / 3];
    const int k = static_cast<int>(use % 3), j = static_cast<int>(other % 3);
    const Corner a = cornerOf(t, k), b = cornerOf(t, (k + 1) % 3);
    const Corner c = cornerOf(o, j), d = cornerOf(o, (j + 1) % 3);
    return (sameCorner(a, c) && sameCorner(b, d)) || (sameCorner(a, d) && sameCorner(b, c));
}

// The edges used by an odd number of triangles, in the order of their last use. Every use of
// a side is sent by its hash to one of many buckets, keeping the order of the uses; each
// bucket counts its edges with a small hash table of its own, all buckets side by side.
// Equal sides have equal hashes (the hash reads the corners as the comparison does), so the
// buckets first count by hash alone, without reading the triangles; a pass in the order of
// the mesh (where the sides of one edge lie near each other) then checks that the uses taken
// for one edge have the same corners. A bucket where two different sides share a hash is
// counted again, comparing corners.
std::vector<std::uint32_t> openEdgeUses(const std::vector<Triangle>& triangles) {
    const std::size_t uses = triangles.size() * 3;
    if (uses == 0)
        return {};
    std::size_t buckets = 1;
    while (buckets < 4096 && buckets * 8192 < uses)
        buckets *= 2;
    const int bucketShift = 64 - [](std::size_t n) {
        int bits = 0;
        while ((std::size_t(1) << bits) < n)
            ++bits;
        return bits;
    }(buckets);
    const auto bucketOf = [buckets, bucketShift](std::uint64_t hash) {
        return buckets == 1 ? std::size_t(0) : static_cast<std::size_t>(hash >> bucketShift);
    };

    std::vector<std::uint64_t> hashes;
    LargeMemory::resize(hashes, uses);
    constexpr std::size_t kChunkTriangles = 16384;
    const int chunks = static_cast<int>((triangles.size() + kChunkTriangles - 1) / kChunkTriangles);
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(chunks) * buckets, 0);
    Common::parallelFor(0, chunks, [&](int c) {
        const std::size_t begin = static_cast<std::size_t>(c) * kChunkTriangles;
        const std::size_t end = std::min(triangles.size(), begin + kChunkTriangles);
        std::uint32_t* mine = &counts[static_cast<std::size_t>(c) * buckets];
        for (std::size_t i = begin; i < end; ++i) {
            const Triangle& t = triangles[i];
            const std::uint64_t corner[3] = {CornerTable::hashOf(cornerOf(t, 0)), CornerTable::hashOf(cornerOf(t, 1)),
                                             CornerTable::hashOf(cornerOf(t, 2))};
            for (std::size_t k = 0; k < 3; ++k) {
                const std::uint64_t hash = hashOfSide(corner[k], corner[(k + 1) % 3]);
                hashes[3 * i + k] = hash;
                ++mine[bucketOf(hash)];
            }
        }
    });
    // Where each chunk's uses of each bucket go: buckets one after the other, chunks in order.
    std::vector<std::size_t> bucketStart(buckets + 1, 0);
    std::vector<std::size_t> place(counts.size());
    {
        std::size_t at = 0;
        for (std::size_t b = 0; b < buckets; ++b) {
            bucketStart[b] = at;
            for (int c = 0; c < chunks; ++c) {
                place[static_cast<std::size_t>(c) * buckets + b] = at;
                at += counts[static_cast<std::size_t>(c) * buckets + b];
            }
        }
        bucketStart[buckets] = at;
    }
    std::vector<std::uint32_t> sorted;
    std::vector<std::uint64_t> sortedHashes;
    LargeMemory::reserve(sorted, uses, true);
    LargeMemory::reserve(sortedHashes, uses, true);
    sorted.resize(uses);
    sortedHashes.resize(uses);
    Common::parallelFor(0, chunks, [&](int c) {
        const std::size_t begin = static_cast<std::size_t>(c) * kChunkTriangles * 3;
        const std::size_t end = std::min(uses, begin + kChunkTriangles * 3);
        std::size_t* mine = &place[static_cast<std::size_t>(c) * buckets];
        for (std::size_t use = begin; use < end; ++use) {
            const std::size_t to = mine[bucketOf(hashes[use])]++;
            sorted[to] = static_cast<std::uint32_t>(use);
            sortedHashes[to] = hashes[use];
        }
    });
    std::vector<std::uint64_t>().swap(hashes);

    std::vector<std::uint32_t> partner;
    LargeMemory::resize(partner, uses);
    std::vector<std::vector<std::uint32_t>> open(buckets);
    Common::parallelFor(0, static_cast<int>(buckets), [&](int b) {
        const std::size_t first = bucketStart[static_cast<std::size_t>(b)];
        const std::size_t count = bucketStart[static_cast<std::size_t>(b) + 1] - first;
        countBucketByHash(sorted.data() + first, sortedHashes.data() + first, count, partner.data(),
                          open[static_cast<std::size_t>(b)]);
    });
    // The check, in the order of the mesh; a use whose side differs from its edge's first use
    // marks its bucket.
    std::vector<std::atomic<bool>> collided(buckets);
    std::atomic<bool> anyCollision{false};
    Common::parallelFor(0, chunks, [&](int c) {
        const std::size_t begin = static_cast<std::size_t>(c) * kChunkTriangles * 3;
        const std::size_t end = std::min(uses, begin + kChunkTriangles * 3);
        for (std::size_t use = begin; use < end; ++use) {
            const std::uint32_t other = partner[use];
            if (other != kNoPartner && !sameSide(triangles, static_cast<std::uint32_t>(use), other)) {
                const Triangle& t = triangles[use / 3];
                const int k = static_cast<int>(use % 3);
                collided[bucketOf(hashOfSide(cornerOf(t, k), cornerOf(t, (k + 1) % 3)))] = true;
                anyCollision = true;
            }
        }
    });
    std::vector<std::uint32_t>().swap(partner);
    if (anyCollision.load())
        Common::parallelFor(0, static_cast<int>(buckets), [&](int b) {
            if (!collided[static_cast<std::size_t>(b)].load())
                return;
            const std::size_t first = bucketStart[static_cast<std::size_t>(b)];
            const std::size_t count = bucketStart[static_cast<std::size_t>(b) + 1] - first;
            std::vector<std::uint32_t>& mine = open[static_cast<std::size_t>(b)];
            mine.clear();
            countBucketExactly(triangles, sorted.data() + first, sortedHashes.data() + first, count, mine);
        });
    std::size_t total = 0;
    for (const std::vector<std::uint32_t>& bucket : open)
        total += bucket.size();
    std::vector<std::uint32_t> all;
    all.reserve(total);
    for (const std::vector<std::uint32_t>& bucket : open)
        all.insert(all.end(), bucket.begin(), bucket.end());
    std::sort(all.begin(), all.end());
    return all;
}

// The open edges leaving each corner, in the order of their use: one list for the edges
// walked from their lower corner, one for those walked from their higher corner.
struct Departures {
    std::vector<std::uint32_t> start;  // per corner, into `edges`; one more entry at the end
    std::vector<std::uint32_t> edges;
    std::vector<std::uint32_t> next;  // per corner: the first entry not known to be taken

    Departures(std::size_t cornerCount, const std::vector<OpenEdge>& open, bool fromLow)
        : start(cornerCount + 1, 0), edges(open.size()) {
        for (const OpenEdge& e : open)
            ++start[(fromLow ? e.low : e.high) + 1];
        for (std::size_t c = 0; c < cornerCount; ++c)
            start[c + 1] += start[c];
        next.assign(start.begin(), start.end() - 1);
        std::vector<std::uint32_t> fill(next);
        for (std::uint32_t e = 0; e < open.size(); ++e)
            edges[fill[fromLow ? open[e].low : open[e].high]++] = e;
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
    const std::vector<std::uint32_t> lastUses = openEdgeUses(triangles);
    if (lastUses.empty())
        return false;
    CornerTable table(2 * lastUses.size());
    std::vector<OpenEdge> open;
    open.reserve(lastUses.size());
    for (const std::uint32_t use : lastUses) {
        const std::pair<Corner, Corner> side = sideOf(triangles, use);
        open.push_back({table.intern(side.first), table.intern(side.second), use / 3, use});
    }
    const std::vector<Corner>& corners = table.corners;
    const std::vector<OpenEdge>& edges = open;
    Departures fromLow(corners.size(), open, true);
    Departures fromHigh(corners.size(), open, false);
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
    std::uint32_t start = 0;
    for (std::uint32_t e = 1; e < open.size(); ++e)
        if (corners[edges[e].low] < corners[edges[start].low])
            start = e;
    append(edges[start].low, edges[start].triangle);
    bool valid = !isUnset(corners[edges[start].low].uv);
    bool forward = true;  // walking edges from their lower corner
    std::uint32_t last = edges[start].low;
    const auto consume = [&](std::uint32_t e) {
        const OpenEdge& edge = edges[e];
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
