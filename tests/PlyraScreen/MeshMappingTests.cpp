/*
 * Checks how a mesh screen converts between UV and points on its surface, and what it answers
 * outside that surface. Flat grids keep the expected numbers easy to derive: at planeGrid's
 * default size, UV (u, v) lies at (-1 + 2u, 0, 1 - 2v). mapInto3D stores its answers in a cache
 * even on a const mesh, so the order of calls within a test decides whether an answer is computed
 * or remembered. Each test therefore builds its own mesh. The later tests cover outlier filtering
 * and the boundary point used when a ray finds no suitable face.
 */
#include "MeshFixtures.h"
#include "ScreenTestSupport.h"

#include "LogCapture.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace PlyraScreen;

using MeshTest::corner;
using MeshTest::planeGrid;
using MeshTest::triangle;
using MeshTest::TriangleMesh;
using ScreenTest::expectNear;
using State = MeshScreen::MappingInto3D::State;

TEST(MeshMapping, MapsBothWaysOnTheMesh) {
    const TriangleMesh mesh(planeGrid(4, 4));
    struct Case {
        Point2D uv;
        Point3D point;
    };
    // By the grid formula, (0.3, 0.8) gives x = -1 + 0.6 = -0.4 and z = 1 - 1.6 = -0.6.
    const Case cases[] = {
        {{0.5, 0.5}, {0, 0, 0}}, {{0, 0}, {-1, 0, 1}}, {{1, 1}, {1, 0, -1}}, {{0.3, 0.8}, {-0.4, 0, -0.6}}};
    for (const Case& c : cases) {
        Point3D out;
        EXPECT_TRUE(mesh.mapInto3D(c.uv, out, false));
        expectNear(out, c.point, 1e-12);
        expectNear(mesh.mapInto2D(c.point, false), c.uv, 1e-12);
    }
    EXPECT_EQ(mesh.mapInto2D({0.3, 0.5, -0.6}, false), kUnsetUV);         // off the surface
    expectNear(mesh.mapInto2D({1.5, 0.5, 0}, true), {1.25, 0.5}, 1e-12);  // beyond the edge, extrapolated

    // The same triangles without parameterization: both directions refuse, even when extrapolation
    // is allowed, and the output point keeps its value.
    const TriangleMesh flat(planeGrid(4, 4), false);
    Point3D untouched(7, 7, 7);
    EXPECT_FALSE(flat.mapInto3D({0.5, 0.5}, untouched, true));
    EXPECT_EQ(untouched, Point3D(7, 7, 7));
    EXPECT_EQ(flat.mapInto2D({0, 0, 0}, false), kUnsetUV);
}

TEST(MeshMapping, CacheAnswersRepeatsAndRemembersOutOfBounds) {
    const TriangleMesh mesh(planeGrid(4, 4));
    PlyraTest::LogCapture capture("Plyra.PlyraScreen.ScreenGeometry");

    Point3D first, second;
    ASSERT_TRUE(mesh.mapInto3D({0.25, 0.75}, first, false));
    EXPECT_TRUE(capture.contains(":-( not in cache (yet)  (0.25,0.75)"));
    // Drops the messages of the first call; otherwise the "not in cache" check below would still
    // see its miss.
    capture.clear();
    ASSERT_TRUE(mesh.mapInto3D({0.25, 0.75}, second, false));
    EXPECT_EQ(first, second);
    EXPECT_TRUE(capture.contains("good job cache! found (0.25,0.75) which maps to on screen(-0.5,0,-0.5)"));
    EXPECT_FALSE(capture.contains("not in cache"));

    // Outside without extrapolation: false, out untouched, remembered as out of bounds.
    Point3D out(7, 7, 7);
    EXPECT_FALSE(mesh.mapInto3D({1.25, 0.5}, out, false));
    EXPECT_EQ(out, Point3D(7, 7, 7));
    ASSERT_TRUE(mesh.checkMapInto3DCache({1.25, 0.5}).has_value());
    EXPECT_EQ(mesh.checkMapInto3DCache({1.25, 0.5})->state, State::OutOfBounds);
    // With extrapolation: true, an extrapolated point, cached anew.
    EXPECT_TRUE(mesh.mapInto3D({1.25, 0.5}, out, true));
    // x = -1 + 2 * 1.25 = 1.5, half a unit past the right edge. The tolerance is wider than for
    // points on the mesh because this one is extrapolated.
    expectNear(out, {1.5, 0, 0}, 1e-9);
    EXPECT_EQ(mesh.checkMapInto3DCache({1.25, 0.5})->state, State::Extrapolated);
    // Without extrapolation again: false from the extrapolated entry, out set to its point.
    Point3D again(7, 7, 7);
    EXPECT_FALSE(mesh.mapInto3D({1.25, 0.5}, again, false));
    expectNear(again, {1.5, 0, 0}, 1e-9);
}

// Twenty adds fill the cache, and the next one overwrites an entry instead of growing it. Keys and
// points are made up, since only the slot numbers matter.
TEST(MeshMapping, CacheReplacesEntriesCyclicallyAfterTheCursor) {
    const TriangleMesh mesh(planeGrid(2, 2));
    for (int i = 0; i < 20; ++i)
        mesh.addToMapInto3DCache({double(i), 0}, {double(i), 0, 0}, State::OnScreen);
    mesh.addToMapInto3DCache({20, 0}, {20, 0, 0}, State::OnScreen);  // cursor 19: replaces index 0
    EXPECT_FALSE(mesh.checkMapInto3DCache({0, 0}).has_value());
    // A successful lookup moves the cursor, so this check is also part of the setup: without it
    // the next add would overwrite index 1 instead of index 2.
    EXPECT_TRUE(mesh.checkMapInto3DCache({1, 0}).has_value());       // the cursor is now at index 1
    mesh.addToMapInto3DCache({21, 0}, {21, 0, 0}, State::OnScreen);  // replaces index 2
    EXPECT_FALSE(mesh.checkMapInto3DCache({2, 0}).has_value());
    EXPECT_TRUE(mesh.checkMapInto3DCache({1, 0}).has_value());
    EXPECT_TRUE(mesh.checkMapInto3DCache({20, 0}).has_value());
}

// The step of 1e-12 is far above double rounding near 1, so the two UVs are distinct. The answer
// cached for (1, 1) must not serve the second call, and no tolerance may pull it back onto the
// mesh.
TEST(MeshMapping, ATinyStepBeyondTheOuterEdgeIsOffTheMesh) {
    const TriangleMesh mesh(planeGrid(1, 1));
    Point3D out;
    EXPECT_TRUE(mesh.mapInto3D({1, 1}, out, false));
    EXPECT_FALSE(mesh.mapInto3D({1 + 1e-12, 1}, out, false));
}

TEST(MeshMapping, NothingToExtrapolateFromAnswersFalse) {
    // One triangle: the UV tree has depth 0, so no neighbour is asked.
    const TriangleMesh mesh(
        {triangle(corner({0, 0, 0}, {0, 0}), corner({1, 0, 0}, {1, 0}), corner({0, 0, 1}, {0, 1}))});
    EXPECT_TRUE(std::isnan(mesh.extrapolateUV({2, 2}).x));
    Point3D out(7, 7, 7);
    EXPECT_FALSE(mesh.mapInto3D({2, 2}, out, true));
    EXPECT_EQ(out, Point3D(7, 7, 7));
    EXPECT_FALSE(mesh.mapInto3D({2, 2}, out, true));  // not answered from a cached not-a-number
    EXPECT_EQ(out, Point3D(7, 7, 7));
}

// The point at 10 is dropped and the other two average to (0 + 1) / 2 = 0.5. The vector is
// filtered in place, hence the size check. A single point comes back unchanged, and an empty list
// gives not-a-number.
TEST(MeshMapping, FiltersOutliersBeforeAveraging) {
    std::vector<Point3D> points = {{0, 0, 0}, {1, 0, 0}, {10, 0, 0}};
    expectNear(MeshScreen::filterOutliersAndAverage(2, points), {0.5, 0, 0});
    EXPECT_EQ(points.size(), 2u);
    std::vector<Point3D> one = {{3, 4, 5}};
    EXPECT_EQ(MeshScreen::filterOutliersAndAverage(5, one), Point3D(3, 4, 5));
    std::vector<Point3D> none;
    EXPECT_TRUE(std::isnan(MeshScreen::filterOutliersAndAverage(2, none).x));
}

TEST(MeshMapping, ExtrapolatedIntersectionFallsBackToTheBoundary) {
    const TriangleMesh mesh(planeGrid(2, 2));  // faces -y
    // Hits whose side matches are returned as they are.
    const IntersectionSet facing = mesh.intersectExtrapolatedWithSpecifiedNormal({0.5, -1, 0}, {0.5, 0, 0}, -1);
    ASSERT_EQ(facing.count(), 1);
    EXPECT_GE(facing.first().triangleIndex, 0);
    // The ray hits only faces turned the other way: one non-hit near the boundary.
    const IntersectionSet other = mesh.intersectExtrapolatedWithSpecifiedNormal({0.5, -1, 0}, {0.5, 0, 0}, 1);
    ASSERT_EQ(other.count(), 1);
    EXPECT_EQ(other.first().triangleIndex, -1);
    EXPECT_FALSE(other.first().hasUV);
    EXPECT_EQ(other.first().side, 0);
    // A ray beside the mesh, parallel to its right edge: the nearest point of the ray to that edge.
    const IntersectionSet beside = mesh.intersectExtrapolatedWithSpecifiedNormal({1.5, -1, 0.25}, {1.5, 0, 0.25}, 0);
    ASSERT_EQ(beside.count(), 1);
    EXPECT_EQ(beside.first().triangleIndex, -1);
    EXPECT_NEAR(beside.first().point.x, 1.5, 1e-9);
    EXPECT_NEAR(beside.first().point.y, 0, 1e-9);
}

// The ray line x = -1, z = 1 passes exactly through the top left corner of the square. The
// direction returned points along the ray, opposite to the face normal (0, -1, 0). Side 0 accepts
// this corner, while side 1 finds nothing and gives -1.
TEST(MeshMapping, BoundaryPointMostNearlyOnTheRayLineWithTheRequestedSide) {
    const TriangleMesh mesh(planeGrid(1, 1));
    Point3D point, direction;
    const int index = mesh.findBoundaryPointAndNormal({{-1, -3, 1}, {-1, -2, 1}}, 0, point, direction);
    ASSERT_GE(index, 0);
    EXPECT_EQ(point, Point3D(-1, 0, 1));
    expectNear(direction, {0, 1, 0});
    EXPECT_EQ(mesh.findBoundaryPointAndNormal({{-1, -3, 1}, {-1, -2, 1}}, 1, point, direction), -1);  // faces -y
}

// All eight triangles share one normal, so whichever three are picked, each must equal (0, -1, 0)
// exactly.
TEST(MeshMapping, NearestNormalsFollowTheCentroids) {
    const TriangleMesh mesh(planeGrid(2, 2));
    const std::vector<Point3D> normals = mesh.getNearestNormals({0, 0, 0}, {}, 3);
    ASSERT_EQ(normals.size(), 3u);
    for (const Point3D& n : normals)
        EXPECT_EQ(n, Point3D(0, -1, 0));
}
