// The outline found through hash tables against the way it was found before: ordered sets of
// boundary edges, kept here as the reference.
#include "MeshFixtures.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

using namespace PlyraScreen;

using MeshTest::corner;
using MeshTest::planeGrid;
using MeshTest::triangle;

namespace {

// Orders doubles with not-a-number after every number and equal to itself, while -0 and +0 stay
// equal. Plain < would break the strict ordering that the multisets need as soon as a corner holds
// a NaN.
bool lessTotal(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return !std::isnan(a) && std::isnan(b);
    return a < b;
}

// A corner is its position and its UV together, compared field by field. Two triangles that meet
// in space but differ in UV thus share no edge, which turns a seam into boundary. Equality comes
// from the ordering, so a corner with a NaN still equals itself.
struct Corner {
    Point3D position;
    Point2D uv;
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

// A directed edge and the triangle it came from. The pointer refers into the caller's vector,
// which must stay in place while edges or the resulting boundary are used.
struct Edge {
    Corner from, to;
    const Triangle* triangle;
};
// Looks only at the start corner, so all edges leaving a corner form one range. A multiset keeps
// equal elements in insertion order, which settles the edge taken where several leave the same
// corner.
struct ByFrom {
    bool operator()(const Edge& a, const Edge& b) const { return a.from < b.from; }
};
using EdgeSet = std::multiset<Edge, ByFrom>;

// Scans the edges leaving `from` for the first that ends at `to`. A null triangle matches any
// owner; no match gives end().
EdgeSet::iterator findEdge(EdgeSet& set, const Corner& from, const Corner& to, const Triangle* triangle) {
    auto [it, end] = set.equal_range(Edge{from, to, nullptr});
    for (; it != end; ++it)
        if (it->to == to && (!triangle || it->triangle == triangle))
            return it;
    return set.end();
}

Corner cornerOf(const Triangle& t, int k) {
    return {t.corners[static_cast<std::size_t>(k)].position, t.corners[static_cast<std::size_t>(k)].uv};
}

// Cancels edges shared by pairs of triangles, then walks what is left from the smallest corner.
// `forward` holds each remaining edge from its smaller corner, `reverse` the same edge turned
// round. True means one closed loop used every edge and met no unset UV; on false the boundary
// keeps the points gathered so far.
bool referenceOutline(const std::vector<Triangle>& triangles, MeshScreen::Boundary& boundary) {
    boundary = MeshScreen::Boundary();
    EdgeSet forward, reverse;
    for (const Triangle& t : triangles)
        for (int k = 0; k < 3; ++k) {
            Corner a = cornerOf(t, k), b = cornerOf(t, (k + 1) % 3);
            // Neighbours may run along a shared edge in opposite directions; sorting the ends
            // makes both look the same.
            if (b < a)
                std::swap(a, b);
            // A second use removes the edge and a third puts it back under the third triangle, so
            // edges used an odd number of times survive.
            const auto found = findEdge(forward, a, b, nullptr);
            if (found != forward.end()) {
                const auto twin = findEdge(reverse, b, a, found->triangle);
                if (twin != reverse.end())
                    reverse.erase(twin);
                forward.erase(found);
            } else {
                forward.insert({a, b, &t});
                reverse.insert({b, a, &t});
            }
        }
    // Nothing is left for an empty list or a closed surface, and the boundary stays empty.
    if (forward.empty())
        return false;
    const auto append = [&](const Corner& c, const Triangle* t) {
        boundary.points.push_back(c.position);
        boundary.uvPoints.push_back(c.uv);
        boundary.triangles.push_back(t);
    };
    EdgeSet* current = &forward;
    EdgeSet* other = &reverse;
    const Edge start = *forward.begin();
    // The start corner is added with its edge's triangle, so a closed outline has one more point
    // than edges: a single square gives 4 edges and 5 points.
    append(start.from, start.triangle);
    bool valid = !(start.from.uv == kUnsetUV);
    const auto consume = [&](EdgeSet::iterator edge) {
        // Copied first, because erasing the edge invalidates the iterator. The twin goes too, or
        // the walk could return along the same edge after switching sets.
        const Edge taken = *edge;
        append(taken.to, taken.triangle);
        valid = valid && !(taken.to.uv == kUnsetUV);
        current->erase(edge);
        const auto twin = findEdge(*other, taken.to, taken.from, taken.triangle);
        if (twin != other->end())
            other->erase(twin);
    };
    consume(forward.begin());
    int idle = 0;
    for (;;) {
        // Closure compares positions only and is tested between runs, not after each edge. Edges
        // left over, such as those around a hole, make the result false.
        if (boundary.points.back() == boundary.points.front())
            return forward.empty() && valid;
        bool consumed = false;
        for (;;) {
            const Corner last{boundary.points.back(), boundary.uvPoints.back()};
            const auto next = current->lower_bound(Edge{last, last, nullptr});
            if (next == current->end() || !(next->from == last))
                break;
            consume(next);
            consumed = true;
        }
        if (!consumed) {
            // No edge of this set leaves the last corner, so the walk tries the other direction.
            // On a single square it climbs through `forward` to the largest corner, then returns
            // through `reverse`. Two switches without an edge in between are a dead end.
            std::swap(current, other);
            if (++idle == 2)
                return false;
        } else {
            idle = 0;
        }
    }
}

// A grid with holes punched at random, the triangles shuffled, some corners' UVs split (a
// seam) or unset, a few triangles doubled (edges used three times) and, in some meshes,
// degenerate triangles and not-a-number corners.
std::vector<Triangle> damagedGrid(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> size(1, 9), percent(0, 99);
    std::vector<Triangle> triangles = planeGrid(size(random), size(random));
    // Up to three triangles are removed, but at least two stay.
    const int holes = percent(random) % 4;
    for (int h = 0; h < holes && triangles.size() > 2; ++h)
        triangles.erase(triangles.begin() + static_cast<std::ptrdiff_t>(random() % triangles.size()));
    // Fixed before the loop, so the doubled triangles appended below are not damaged in turn.
    const std::size_t count = triangles.size();
    for (std::size_t i = 0; i < count; ++i) {
        const int roll = percent(random);
        if (roll < 4)
            triangles[i].corners[random() % 3].uv.x += 0.5;  // a seam
        else if (roll < 6)
            triangles[i].corners[random() % 3].uv = kUnsetUV;
        else if (roll < 8)
            triangles.push_back(triangles[i]);
        else if (roll < 9)
            triangles[i].corners[1] = triangles[i].corners[0];  // degenerate
        else if (roll < 10)
            triangles[i].corners[random() % 3].position.z = std::numeric_limits<double>::quiet_NaN();
        else if (roll < 30)
            for (MeshVertex& k : triangles[i].corners)
                if (k.position.x == 0.0)
                    k.position.x = -0.0;  // the same corner as its neighbours' +0
    }
    std::shuffle(triangles.begin(), triangles.end(), random);
    return triangles;
}

// Both searches run on the same vector, so the triangle pointers can be compared directly. Points
// are compared for refused outlines as well, which pins down where the walk stopped.
void expectSameOutline(const std::vector<Triangle>& triangles) {
    MeshScreen::Boundary expected, actual;
    const bool expectedValid = referenceOutline(triangles, expected);
    EXPECT_EQ(MeshScreen::findBoundaryNew(triangles, actual), expectedValid);
    ASSERT_EQ(actual.points.size(), expected.points.size());
    for (std::size_t i = 0; i < expected.points.size(); ++i) {
        SCOPED_TRACE(i);
        for (std::size_t k = 0; k < 3; ++k)  // NaN where NaN, otherwise equal
            EXPECT_TRUE(actual.points[i][k] == expected.points[i][k] ||
                        (std::isnan(actual.points[i][k]) && std::isnan(expected.points[i][k])));
        EXPECT_EQ(actual.uvPoints[i], expected.uvPoints[i]);
        EXPECT_EQ(actual.triangles[i], expected.triangles[i]);
    }
}

}  // namespace

TEST(MeshOutline, HashTablesFindTheOutlineTheOrderedSetsFound) {
    int valid = 0, refused = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<Triangle> triangles = damagedGrid(seed);
        expectSameOutline(triangles);
        MeshScreen::Boundary boundary;
        (MeshScreen::findBoundaryNew(triangles, boundary) ? valid : refused)++;
        // A failed ASSERT leaves only the helper, so the loop stops itself at the first seed that
        // differs.
        if (::testing::Test::HasFailure())
            return;
    }
    // Both outcomes are among the cases.
    EXPECT_GT(valid, 20);
    EXPECT_GT(refused, 20);
}

TEST(MeshOutline, LargeGridWalksTheSameWay) {
    // 21600 triangles with an outline of 2 * (120 + 90) = 420 edges. The second mesh turns the
    // winding and the triangle order round, which changes the order in which edges are inserted.
    expectSameOutline(planeGrid(120, 90));
    std::vector<Triangle> reversed = planeGrid(60, 60, 0.0, -1, -1, 2, 2, false);
    std::reverse(reversed.begin(), reversed.end());
    expectSameOutline(reversed);
}
