/*
 * Checks a triangle's derived data and line intersection, then the k-d tree and the UV region map
 * built over such triangles. Expected results are worked out by hand or come from a full sort of
 * the same triangles. Both structures answer with the addresses of the triangles they were given,
 * so each test keeps its vector alive and unchanged for as long as it queries.
 */
#include "MeshFixtures.h"
#include "ScreenTestSupport.h"

#include "PlyraScreen/KDTree.h"
#include "PlyraScreen/RegionMap.h"
#include "PlyraScreen/Triangle.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <stdexcept>

using namespace PlyraScreen;

using MeshTest::corner;
using MeshTest::triangle;
using ScreenTest::expectNear;

namespace {

// Keeps the input order. The pointers dangle once the vector grows or is destroyed, so it must
// outlive the tree built from them.
std::vector<const Triangle*> references(const std::vector<Triangle>& triangles) {
    std::vector<const Triangle*> refs;
    for (const Triangle& t : triangles)
        refs.push_back(&t);
    return refs;
}

// Triangles whose centroids are the given points (small, in the plane z = centre.z).
std::vector<Triangle> atCentroids(const std::vector<Point3D>& centres) {
    // The x offsets cancel and the y offsets leave about 0.0033, the same for every triangle, so
    // the spacing between centroids is that of the given points.
    std::vector<Triangle> triangles;
    for (const Point3D& c : centres)
        triangles.push_back(triangle(corner(c + Point3D(-0.01, 0, 0)), corner(c + Point3D(0.01, 0, 0)),
                                     corner(c + Point3D(0, 0.01, 0))));
    return triangles;
}

}  // namespace

TEST(Triangle, DerivedDataAndLineIntersection) {
    const Triangle t = triangle(corner({0, 0, 0}, {0, 0}), corner({2, 0, 0}, {1, 0}), corner({0, 2, 0}, {0, 1}));
    EXPECT_EQ(t.normal, Point3D(0, 0, 1));
    EXPECT_EQ(t.uvDeterminant, 1.0);
    expectNear(t.centroid, {0.666666666666666, 0.666666666666666, 0}, 1e-15);  // the literal third
    // The weights scale the edges from the first corner: 0.5 of (2, 0, 0) plus 0.25 of (0, 2, 0)
    // gives (1, 0.5, 0).
    expectNear(t.pointAt(0.5, 0.25), {1, 0.5, 0});
    expectNear(t.uvAt(0.5, 0.25), {0.5, 0.25});

    struct Case {
        const char* name;
        Point3D from, to;
        bool outside, ok;
        double s, u;
    };
    // The lines run from z = 3 to z = 2 and meet the plane beyond their second point, so they
    // count as endless. At x = y = 0.5 the edges of length 2 give s = u = 0.25. At 1.5 both are
    // 0.75 and their sum exceeds 1, which passes only with outside set. At x = -0.5 s is negative,
    // which the flag does not excuse.
    const Case cases[] = {
        {"inside", {0.5, 0.5, 3}, {0.5, 0.5, 2}, false, true, 0.25, 0.25},
        {"beyond the hypotenuse", {1.5, 1.5, 3}, {1.5, 1.5, 2}, false, false, -7, -7},
        {"beyond the hypotenuse, allowed", {1.5, 1.5, 3}, {1.5, 1.5, 2}, true, true, 0.75, 0.75},
        {"behind edge 1, never allowed", {-0.5, 0.5, 3}, {-0.5, 0.5, 2}, true, false, -7, -7},
        {"parallel to the plane", {0.5, 0.5, 3}, {1.5, 0.5, 3}, true, false, -7, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // -7 is a result no case produces, so finding it afterwards shows that a failed call left
        // its outputs alone.
        double tt = -7, s = -7, u = -7;
        Point3D hit(-7, -7, -7);
        EXPECT_EQ(t.intersectLine(c.from, c.to, c.outside, tt, hit, s, u), c.ok);
        EXPECT_NEAR(s, c.s, 1e-12);  // only written on success
        EXPECT_NEAR(u, c.u, 1e-12);
        if (c.ok) {
            EXPECT_NEAR(hit.z, 0, 1e-12);
        }
    }
    const Triangle collinear = triangle(corner({0, 0, 0}), corner({1, 1, 1}), corner({2, 2, 2}));
    // The edges are parallel and their cross product is zero; the normal must stay zero rather
    // than become NaN through a division by its length.
    EXPECT_EQ(collinear.normal, Point3D(0, 0, 0));
}

TEST(KDTree, DepthGrowsWithTheLogarithmOfTheCount) {
    struct Case {
        int count, depth;
    };
    // Depth counts the steps below the root, so one triangle gives 0. Halving 1000 gives
    // floor(log2(1000)) = 9.
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{1000, 9}}) {
        std::vector<Point3D> centres;
        for (int i = 0; i < c.count; ++i)
            centres.emplace_back(i % 10, (i / 10) % 10, i / 100);
        const std::vector<Triangle> triangles = atCentroids(centres);
        KDTree tree(KDTree::Space::Position);
        tree.build(references(triangles));
        EXPECT_EQ(tree.maxDepth(), c.depth) << c.count;
    }
    KDTree tree(KDTree::Space::Position);
    EXPECT_TRUE(tree.empty());
    // A nearest triangle is returned by reference, which leaves no value for "none", so an empty
    // tree throws. The list query can simply return nothing.
    EXPECT_THROW(tree.findNearest({0, 0, 0}), std::runtime_error);
    EXPECT_TRUE(tree.findKNearest({0, 0, 0}, 3).empty());
    EXPECT_THROW(tree.allocateNode(nullptr), std::logic_error);  // no pool yet
}

TEST(KDTree, NearestQueriesAgreeWithAFullSearch) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-10, 10);
    std::vector<Point3D> centres;
    for (int i = 0; i < 500; ++i)
        centres.emplace_back(coordinate(random), coordinate(random), coordinate(random));
    const std::vector<Triangle> triangles = atCentroids(centres);
    KDTree tree(KDTree::Space::Position);
    tree.build(references(triangles));
    for (int q = 0; q < 50; ++q) {
        const Point3D point(coordinate(random), coordinate(random), coordinate(random));
        std::vector<const Triangle*> all = references(triangles);
        // The full sort is the reference answer. Random centroids make equal distances practically
        // impossible, so the order is unique and can be compared by address.
        std::sort(all.begin(), all.end(), [&point](const Triangle* a, const Triangle* b) {
            return (a->centroid - point).length() < (b->centroid - point).length();
        });
        EXPECT_EQ(&tree.findNearest(point), all[0]);
        const std::vector<const Triangle*> five = tree.findKNearest(point, 5);
        EXPECT_EQ(five, std::vector<const Triangle*>(all.begin(), all.begin() + 5));
    }
    // Asking for more than the tree holds returns all 500 rather than failing.
    EXPECT_EQ(tree.findKNearest({0, 0, 0}, 1000).size(), 500u);
    EXPECT_TRUE(tree.findKNearest({0, 0, 0}, 0).empty());
}

TEST(KDTree, EqualDistancesGoToTheFirstMetInTheDescent) {
    // Both centroids are equally far from the query, 1 along x with the same small y offset, so
    // only the visiting order decides.
    const std::vector<Triangle> triangles = atCentroids({{-1, 0, 0}, {1, 0, 0}});
    KDTree tree(KDTree::Space::Position);
    tree.build(references(triangles));
    // The root splits at x = 1 (the median); the point lies below it, so the left child comes first.
    EXPECT_EQ(&tree.findNearest({0, 0, 0}), &triangles[0]);
}

TEST(KDTree, NearestIteratorWalksByUVDistance) {
    std::vector<Triangle> triangles = MeshTest::planeGrid(8, 8);
    KDTree tree(KDTree::Space::UV);
    tree.build(references(triangles));
    const Point2D query(0.3, 0.8);
    std::vector<double> distances;
    // atEnd is tested before each current, so an exhausted iterator is not read.
    for (KDTree::NearestIterator it(tree, query); !it.atEnd(); it.advance())
        distances.push_back((it.current()->uvCentroid - query).length());
    ASSERT_EQ(distances.size(), triangles.size());  // every triangle once
    std::vector<double> sorted = distances;
    std::sort(sorted.begin(), sorted.end());
    // The nearest come first and in order (only after the found list runs empty may a deferred
    // subtree start a little farther back).
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(distances[i], sorted[i]) << i;
}

TEST(KDTree, NearestContainingNeedsThePlaneWithinTheTolerance) {
    MeshTest::TriangleMesh mesh(MeshTest::planeGrid(2, 2));
    const KDTree& tree = mesh.getSpaceTree();
    // The mesh is passed along with its own tree. The grid lies in y = 0, so y is the distance
    // from the plane: 0.00002 exceeds the tolerance of 0.00001 below, and 0.000005 is within it.
    const Triangle* on = tree.findNearestContaining({0.3, 0, 0.4}, 0.00001, true, mesh);
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(RegionMap::containsUV(*on, mesh.mapInto2D({0.3, 0, 0.4}, false)));
    EXPECT_EQ(tree.findNearestContaining({0.3, 0.00002, 0.4}, 0.00001, true, mesh), nullptr);
    EXPECT_NE(tree.findNearestContaining({0.3, 0.000005, 0.4}, 0.00001, true, mesh), nullptr);
    // Beside the mesh no triangle contains the point.
    EXPECT_EQ(tree.findNearestContaining({3, 0.5, 0.4}, 0.00001, false, mesh), nullptr);
}

TEST(RegionMap, SplitsIntoQuadrantsAndFindsTheContainingTriangle) {
    // Eight is the most a node holds without trying to split.
    const std::vector<Triangle> few = MeshTest::planeGrid(2, 2);  // 8 triangles: one leaf
    RegionMap small;
    small.build(few);
    ASSERT_EQ(small.nodes().size(), 1u);
    EXPECT_EQ(small.nodes()[0].count, 8);

    const std::vector<Triangle> many = MeshTest::planeGrid(8, 8);
    RegionMap map;
    map.build(many);
    EXPECT_EQ(map.nodes().back().count, -1);  // the root, last, is an inner node
    EXPECT_EQ(map.box().uLow, 0);
    EXPECT_EQ(map.box().vHigh, 1);
    // Includes a point on the dividing lines of the root and the outermost corner of the box; both
    // must be found, so borders count as inside.
    for (const Point2D uv : {Point2D(0.01, 0.02), Point2D(0.5, 0.5), Point2D(0.99, 0.3), Point2D(1, 1)}) {
        const RegionMap::Found found = map.find(uv);
        ASSERT_TRUE(found.found);
        EXPECT_TRUE(RegionMap::containsUV(*found.triangle, uv));
    }
    // A UV on the edge shared by the two triangles of a square is found in the first of them.
    const RegionMap::Found shared = map.find({0.0625, 0.0625});
    ASSERT_TRUE(shared.found);
    // The point is the centre of the first square, 1/8 wide, and so lies on its diagonal. Either
    // triangle contains it and either is accepted.
    EXPECT_TRUE(shared.triangle == &many[0] || shared.triangle == &many[1]);
}

TEST(RegionMap, NodesThatCannotShedTrianglesStayLeaves) {
    // Nine triangles that each cover the whole UV box: the root's first child refuses.
    std::vector<Triangle> covering;
    // Nine is one more than a leaf takes without trying to split. The triangles differ only in z,
    // so their UV boxes are identical and each quadrant overlaps all nine.
    for (int i = 0; i < 9; ++i)
        covering.push_back(triangle(corner({0, 0, double(i)}, {0, 0}), corner({1, 0, double(i)}, {1, 0}),
                                    corner({0, 1, double(i)}, {1, 1})));
    RegionMap map;
    map.build(covering);
    // The root hands all nine to its first quadrant, which would hand on all nine again and
    // refuses. The root then keeps them as one leaf, beyond the usual limit, and lookups still
    // work.
    ASSERT_EQ(map.nodes().size(), 1u);
    EXPECT_EQ(map.nodes()[0].count, 9);
    EXPECT_TRUE(map.find({0.5, 0.25}).found);
}
