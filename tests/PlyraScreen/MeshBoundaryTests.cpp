/*
 * Checks how MeshScreen finds the outline of a triangle mesh and what it does with it. Edges
 * belonging to a single triangle are the boundary; findBoundaryNew walks them into one closed loop
 * of positions, UVs and triangles, and returns false when there is no loop, when edges are left
 * over or when UVs are missing. The TriangleMesh tests use that outline through the screen's own
 * methods. Further tests cover the UV checks, the polygon test and snapping to creases.
 */
#include "MeshFixtures.h"
#include "ScreenTestSupport.h"

#include "LogCapture.h"
#include <gtest/gtest.h>

using namespace PlyraScreen;

using MeshTest::corner;
using MeshTest::planeGrid;
using MeshTest::triangle;
using MeshTest::TriangleMesh;

TEST(MeshBoundary, FlatSquareHasAClosedOutlineOfFivePoints) {
    MeshScreen::Boundary boundary;
    EXPECT_TRUE(MeshScreen::findBoundaryNew(planeGrid(1, 1), boundary));
    // Two triangles make the square. Their shared diagonal drops out, four edges remain, and the
    // start is repeated at the end.
    ASSERT_EQ(boundary.points.size(), 5u);
    EXPECT_EQ(boundary.points.front(), boundary.points.back());
    EXPECT_EQ(boundary.uvPoints.size(), 5u);
    EXPECT_EQ(boundary.triangles.size(), 5u);
    for (const Point3D& p : boundary.points)
        EXPECT_TRUE(std::abs(p.x) == 1 && std::abs(p.z) == 1);

    // The same square without UVs: found, but not valid.
    std::vector<Triangle> bare = planeGrid(1, 1);
    for (Triangle& t : bare)
        for (MeshVertex& k : t.corners)
            k.uv = kUnsetUV;
    EXPECT_FALSE(MeshScreen::findBoundaryNew(bare, boundary));
    // The outline is filled in although the result is false. Five points and not ten: the contents
    // from the call above were replaced.
    EXPECT_EQ(boundary.points.size(), 5u);

    const TriangleMesh mesh(planeGrid(3, 3));
    EXPECT_TRUE(mesh.hasValidBoundary());
    EXPECT_EQ(mesh.getBoundary().points.size(), 13u);  // 12 edges around a 3 x 3 grid
}

TEST(MeshBoundary, AHoleMakesTwoOutlinesAndIsRefused) {
    std::vector<Triangle> triangles = planeGrid(3, 3);
    // Two triangles per square, so indices 8 and 9 are the fifth of the nine squares. Its removal
    // turns four inner edges into boundary edges.
    triangles.erase(triangles.begin() + 8, triangles.begin() + 10);  // the middle square
    PlyraTest::LogCapture capture("Plyra.PlyraScreen.ScreenGeometry");
    MeshScreen::Boundary boundary;
    // The walk uses up the 12 outer edges and stops at its start. The hole's 4 edges are then left
    // over, which is the number in the message.
    EXPECT_FALSE(MeshScreen::findBoundaryNew(triangles, boundary));
    EXPECT_TRUE(
        capture.contains("Multiple boundaries are not currently supported and there are 4 unprocessed edges "
                         "remaining in screen mesh!"));
    EXPECT_FALSE(boundary.points.empty());  // the outline found first stays
}

// A vertex has the same UV in each triangle that uses it. Edges differing in UV would not count as
// shared, and the mesh would seem open.
TEST(MeshBoundary, ClosedMeshesHaveNone) {
    // A tetrahedron: every edge is shared.
    const MeshVertex a = corner({0, 0, 0}, {0, 0}), b = corner({1, 0, 0}, {1, 0}), c = corner({0, 1, 0}, {0, 1}),
                     d = corner({0, 0, 1}, {1, 1});
    MeshScreen::Boundary boundary;
    EXPECT_FALSE(MeshScreen::findBoundaryNew(
        {triangle(a, c, b), triangle(a, b, d), triangle(b, c, d), triangle(c, a, d)}, boundary));
    EXPECT_TRUE(boundary.points.empty());
    EXPECT_FALSE(MeshScreen::findBoundaryNew({}, boundary));

    const TriangleMesh mesh({triangle(a, c, b), triangle(a, b, d), triangle(b, c, d), triangle(c, a, d)});
    // The preset point shows that a mesh without an outline leaves the caller's list alone instead
    // of clearing it.
    std::vector<ScreenPolyline> outline = {{{9, 9, 9}}};
    mesh.sampleBoundary(outline);
    EXPECT_EQ(outline[0][0], Point3D(9, 9, 9));  // unchanged
}

TEST(MeshBoundary, EdgesSharedByPositionOnlyStayInTheOutline) {
    // Two triangles meeting along x = 0 with different UVs there (a seam).
    const std::vector<Triangle> seam = {
        triangle(corner({-1, 0, 0}, {0, 0}), corner({0, 0, 1}, {0.5, 0}), corner({0, 0, 0}, {0.5, 1})),
        triangle(corner({0, 0, 0}, {0.6, 1}), corner({0, 0, 1}, {0.6, 0}), corner({1, 0, 0}, {1, 0})),
    };
    // All six edges are boundary edges: the walk goes round the first triangle, along the seam,
    // and finds the second triangle's three edges left over.
    PlyraTest::LogCapture capture("Plyra.PlyraScreen.ScreenGeometry");
    MeshScreen::Boundary boundary;
    EXPECT_FALSE(MeshScreen::findBoundaryNew(seam, boundary));
    EXPECT_TRUE(capture.contains("there are 3 unprocessed edges"));
    // Three edges plus the repeated start. The loop follows the first triangle from its first
    // corner, so points 1 and 2 are the ends of the seam, carrying that triangle's UV of 0.5 and
    // not the neighbour's 0.6.
    ASSERT_EQ(boundary.points.size(), 4u);
    EXPECT_EQ(boundary.points[1], Point3D(0, 0, 1));
    EXPECT_EQ(boundary.uvPoints[1], Point2D(0.5, 0));
    EXPECT_EQ(boundary.points[2], Point3D(0, 0, 0));
}

TEST(MeshBoundary, ParameterizationNeedsDifferentUVs) {
    EXPECT_FALSE(MeshScreen::checkParameterization({}));
    std::vector<Triangle> triangles = planeGrid(1, 1);
    EXPECT_TRUE(MeshScreen::checkParameterization(triangles));
    // Equal UVs everywhere carry no position on the screen, so a shared real value is refused just
    // like the unset one.
    for (const Point2D uv : {kUnsetUV, Point2D(0.5, 0.5)}) {
        for (Triangle& t : triangles)
            for (MeshVertex& k : t.corners)
                k.uv = uv;
        EXPECT_FALSE(MeshScreen::checkParameterization(triangles));
    }
}

TEST(MeshBoundary, PointWithinBoundaryCountsEdgesAsInside) {
    // The polygons do not repeat their first point, unlike the outlines found above.
    const std::vector<Point2D> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<Point2D> notch = {{0, 0}, {1, 0}, {1, 1}, {0.5, 0.5}, {0, 1}};
    struct Case {
        const std::vector<Point2D>* polygon;
        Point2D p;
        bool inside;
    };
    // An offset of 1e-10 past the edge still counts as inside, 1e-6 does not. In the notched shape
    // (0.5, 0.8) lies in the gap above the dent at (0.5, 0.5), and (0.25, 0.75) lies exactly on
    // the slanted edge.
    const Case cases[] = {
        {&square, {0.5, 0.5}, true},       {&square, {1.5, 0.5}, false},      {&square, {1, 0.5}, true},
        {&square, {1 + 1e-10, 0.5}, true}, {&square, {1 + 1e-6, 0.5}, false}, {&square, {0, 0}, true},
        {&notch, {0.5, 0.8}, false},       {&notch, {0.5, 0.2}, true},        {&notch, {0.25, 0.75}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y);
        EXPECT_EQ(MeshScreen::pointWithinBoundary(*c.polygon, c.p), c.inside);
    }
    EXPECT_FALSE(MeshScreen::pointWithinBoundary({}, {0, 0}));
}

TEST(MeshBoundary, OutlineInUVAndTheBoundingBox) {
    const TriangleMesh mesh(planeGrid(2, 2));
    std::vector<Point2D> outline = {{9, 9}};
    mesh.sampleBoundaryUV(outline);
    // A 2 x 2 grid has 8 outer edges, and the repeated start makes 9. The preset point was
    // replaced, or there would be 10.
    EXPECT_EQ(outline.size(), 9u);
    EXPECT_TRUE(mesh.withinBoundingBoxUV({1, 0}));
    EXPECT_FALSE(mesh.withinBoundingBoxUV({1.01, 0}));
    // The mesh outline goes into the first polyline.
    std::vector<ScreenPolyline> lines = {{}, {{5, 5, 5}}};
    mesh.sampleBoundary(lines);
    EXPECT_EQ(lines[0].size(), 9u);
    EXPECT_EQ(lines[1][0], Point3D(5, 5, 5));  // other polylines stay
}

TEST(MeshBoundary, SnapsToCreasesOnlyOnLargeMeshes) {
    // A folded sheet: two planes meeting at x = 0 with a sharp crease.
    std::vector<Triangle> folded;
    for (const Triangle& t : planeGrid(20, 20, 0, -1, -1, 1, 2))
        folded.push_back(t);
    // Taken by value because the corners are changed before the triangle is added.
    for (Triangle t : planeGrid(20, 20, 0, 0, -1, 1, 2)) {
        for (MeshVertex& k : t.corners)
            k.position.y = k.position.x;  // tilted by 45 degrees
        // Has to follow the move, so that the values derived from the corners match the tilted
        // triangle and not the flat one it came from.
        t.computeDerived();
        folded.push_back(t);
    }
    const TriangleMesh big(folded);  // 1600 triangles, a deep tree
    const Point3D nearCrease(0.02, 0.01, 0.3);
    const Point3D snapped = big.getPointOnMeshEdge(nearCrease);
    // The crease is the line x = 0, y = 0, so both offsets must vanish.
    EXPECT_NEAR(snapped.x, 0, 1e-9);
    EXPECT_NEAR(snapped.y, 0, 1e-9);

    const TriangleMesh small(planeGrid(10, 10));  // 200 triangles: fewer than 100 x depth
    // Without snapping the point comes back unchanged, so it can be compared exactly.
    EXPECT_EQ(small.getPointOnMeshEdge({0.02, 0.01, 0.3}), Point3D(0.02, 0.01, 0.3));
}
