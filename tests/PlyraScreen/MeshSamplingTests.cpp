/*
 * Exercises what a triangle mesh can tell about its own shape and parameterization, and the
 * operations that change its triangles. Most tests build a small flat grid in which x runs from -1
 * to 1 as u goes from 0 to 1, and z from 1 to -1 as v does, so x = 2u - 1 and z = 1 - 2v give the
 * expected points by hand. Where a result alone cannot show whether work was done or refused, a
 * capture of the geometry log tells.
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

namespace {

// The cross product of two edges is as long as their parallelogram is large, hence the half. It
// reads the stored edges rather than the corners, so the sum in the refine test also depends on
// each piece having edges of its own.
double area(const Triangle& t) {
    return t.edge1.cross(t.edge2).length() / 2;
}

// A U: a 3 x 2 grid without its top-middle square.
std::vector<Triangle> uShape() {
    std::vector<Triangle> triangles = planeGrid(3, 2);
    // The grid lists two triangles per square, row by row, so indexes 2 and 3 are the second
    // square of the first row. Ten triangles stay, and the notch covers u from 1/3 to 2/3 and v
    // from 0 to 0.5.
    triangles.erase(triangles.begin() + 2, triangles.begin() + 4);
    return triangles;
}

}  // namespace

TEST(MeshSampling, GridIsTheOutlineAndClippedLinesComputedOncePerCount) {
    const TriangleMesh mesh(planeGrid(4, 4));
    PlyraTest::LogCapture capture("Plyra.PlyraScreen.ScreenGeometry");
    std::vector<ScreenPolyline> grid;
    mesh.sampleGrid(grid, 3);
    ASSERT_EQ(grid.size(), 7u);
    EXPECT_EQ(grid[0].size(), 18u);  // 17 outline points, the first repeated
    for (std::size_t i = 1; i < 7; ++i)
        EXPECT_EQ(grid[i].size(), 30u) << i;
    expectNear(grid[1].front(), {-1, 0, 1});  // v = 0, from u = 0
    expectNear(grid[3].back(), {1, 0, -1});   // v = 1, to u = 1
    expectNear(grid[5].front(), {0, 0, 1});   // u = 0.5, from v = 0
    EXPECT_FALSE(capture.entries().empty());

    // Without clearing, the entries of the first sampling would still be there and the check for
    // an empty log below could not pass.
    capture.clear();
    std::vector<ScreenPolyline> again;
    mesh.sampleGrid(again, 3);
    EXPECT_EQ(again, grid);
    EXPECT_TRUE(capture.entries().empty());  // copied from the cache, nothing mapped

    // Another line count is not served by the lines kept for 3: it is mapped anew and gives 1 + 4
    // + 4 polylines.
    mesh.sampleGrid(again, 4);
    EXPECT_EQ(again.size(), 9u);
    EXPECT_FALSE(capture.entries().empty());
}

TEST(MeshSampling, LinesThatLeaveAConcaveOutlineSplitIntoPieces) {
    const TriangleMesh mesh(uShape());
    // Five lines lie at 0, 0.25, 0.5, 0.75 and 1. The outline, 7 pieces along v and 6 along u make
    // 14.
    const std::vector<ScreenPolyline> grid = mesh.grid(5);
    // Outline; along v: 2 + 2 + 1 + 1 + 1 pieces; along u: 1 + 1 + 2 (the first empty) + 1 + 1.
    ASSERT_EQ(grid.size(), 14u);
    // The line v = 0.25 leaves the U at u = 1/3 and enters it again at u = 2/3.
    expectNear(grid[3].back(), {-1.0 / 3, 0, 0.5}, 1e-9);
    // u = 2/3 gives x = 1/3, and v = 0.25 gives z = 0.5.
    expectNear(grid[4].front(), {1.0 / 3, 0, 0.5}, 1e-9);
    // Indexes 0 to 7 are the outline and the v pieces, 8 and 9 are u = 0 and u = 0.25, so u = 0.5
    // begins at 10. A line that starts outside still yields an empty first piece, which callers
    // have to expect.
    EXPECT_TRUE(grid[10].empty());                  // u = 0.5 starts in the notch
    expectNear(grid[11].front(), {0, 0, 0}, 1e-9);  // and enters at v = 0.5
}

TEST(MeshSampling, OneGridLineHasNoPlace) {
    const TriangleMesh mesh(planeGrid(2, 2));
    // Spacing lines evenly from 0 to 1 takes at least two of them. With one, each direction keeps
    // its entry but the entry holds no points.
    const std::vector<ScreenPolyline> grid = mesh.grid(1);
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_FALSE(grid[0].empty());
    EXPECT_TRUE(grid[1].empty());
    EXPECT_TRUE(grid[2].empty());
}

TEST(MeshSampling, CalibrationPointsFollowRowsOrTheOutline) {
    const TriangleMesh mesh(planeGrid(4, 4));
    // Five points in each of three rows, so row r starts at index 5r.
    const std::vector<Point3D> rows = mesh.getDefaultCalibrationPoints(5, 3);
    ASSERT_EQ(rows.size(), 15u);
    expectNear(rows[0], {-1, 0, 1});
    expectNear(rows[5], {-1, 0, 0});  // the second row is v = 0.5
    expectNear(rows[14], {1, 0, -1});
    EXPECT_TRUE(mesh.getDefaultCalibrationPoints(5, 1).empty());

    const TriangleMesh bare(planeGrid(20, 20), false);  // an outline of 81 points, no UV
    // The counts fit a rim of 2 * (columns + rows) - 4 targets. For 3 x 3 that is 8, the step is
    // 81 / 8 = 10, and indexes 0, 10, ..., 80 give nine points before the interior one.
    const std::vector<Point3D> rim = bare.getDefaultCalibrationPoints(3, 3);
    ASSERT_EQ(rim.size(), 10u);  // every 10th of the outline, then the corner nearest the origin
    EXPECT_EQ(rim[0], bare.getBoundary().points[0]);
    EXPECT_EQ(rim[1], bare.getBoundary().points[10]);
    EXPECT_EQ(rim.back(), Point3D(0, 0, 0));
    EXPECT_EQ(bare.getDefaultCalibrationPoints(2, 2).size(), 5u);   // every 20th; no interior point
    EXPECT_EQ(bare.getDefaultCalibrationPoints(1, 1).size(), 81u);  // no rim to aim at: every point
}

TEST(MeshSampling, SamplesRowsThroughTheMapping) {
    const TriangleMesh mesh(planeGrid(2, 2));
    ScreenSampleMap samples;
    // Five samples from u = -0.5 to 1.5 lie 0.5 apart, and the two outside the mesh are left out.
    // The key is the sample's index and the row, so {2, 2} is u = 0.5.
    mesh.sampleHorizontally(0.5, -0.5, 1.5, 5, 2, samples, false);
    EXPECT_EQ(samples.size(), 3u);  // u = 0, 0.5, 1
    expectNear(samples.at({2, 2}), {0, 0, 0});
    // With the last argument true the outer samples are extrapolated: u = -0.5 gives x = -2. The
    // map still holds the first three, which are not doubled because their keys are the same.
    mesh.sampleHorizontally(0.5, -0.5, 1.5, 5, 2, samples, true);
    EXPECT_EQ(samples.size(), 5u);
    expectNear(samples.at({0, 2}), {-2, 0, 0}, 1e-9);
}

TEST(MeshSampling, HeadingAndSpreadFromTheCorners) {
    const TriangleMesh mesh(planeGrid(2, 2, 1.0));
    const Point3D heading = mesh.getCenterOfScreenHeading();
    EXPECT_NEAR(heading.y, 1, 1e-12);
    EXPECT_NEAR(heading.length(), 1, 1e-12);
    // A corner such as (1, 1, 1) is sqrt(3) from the origin and 1 along the heading, so the cosine
    // is 1 / sqrt(3).
    EXPECT_NEAR(mesh.getMaxAngleFromHeading(), std::acos(1 / std::sqrt(3.0)), 1e-12);  // toward a corner
    EXPECT_EQ(TriangleMesh().getCenterOfScreenHeading(), Point3D(0, 0, 0));
    EXPECT_EQ(TriangleMesh().getMaxAngleFromHeading(), 0);
}

TEST(MeshSampling, RefineSplitsLongEdgesKeepingAreaAndWinding) {
    const double h = std::sqrt(3.0) / 2;
    const Triangle equilateral =
        triangle(corner({0, 0, 0}, {0, 0}), corner({0, 0, 1}, {0, 1}), corner({h, 0, 0.5}, {1, 0.5}));
    struct Case {
        const char* name;
        Triangle t;
        double limit;
        std::size_t count;
    };
    // The single long edge is sqrt(2), about 1.41, against a limit of 1.2. In the last case two
    // edges are about 2.02 against 1.5 and the third is only 0.5, so three pieces result.
    const Case cases[] = {
        {"no long edge", equilateral, 2.0, 1},
        {"all three long", equilateral, 0.99, 4},
        {"one long edge", triangle(corner({0, 0, 0}, {0, 0}), corner({1, 0, 0}, {1, 0}), corner({0, 0, 1}, {0, 1})),
         1.2, 2},
        {"two long edges",
         triangle(corner({0, 0, 0}, {0, 0}), corner({2, 0, 0.25}, {1, 0}), corner({0, 0, 0.5}, {0, 1})), 1.5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriangleMesh mesh({c.t});
        mesh.refine(c.limit);
        const std::vector<Triangle>& out = mesh.getTriangles();
        EXPECT_EQ(out.size(), c.count);
        double total = 0;
        for (const Triangle& t : out) {
            total += area(t);
            // A piece with reversed corner order would keep its area but flip its normal, so this
            // is the check on winding.
            expectNear(t.normal, c.t.normal, 1e-12);
            for (int k = 0; k < 3; ++k)
                EXPECT_LE((t.corners[(k + 1) % 3].position - t.corners[k].position).length(), c.limit);
        }
        EXPECT_NEAR(total, area(c.t), 1e-12);
    }
    TriangleMesh untouched(planeGrid(1, 1));
    PlyraTest::LogCapture capture("Plyra.PlyraScreen.ScreenGeometry");
    // No edge can be as short as 0, so such a limit is refused with a log message and the mesh
    // stays as it was.
    untouched.refine(0);
    EXPECT_EQ(untouched.getTriangles().size(), 2u);
    EXPECT_TRUE(capture.contains("refine needs an edge length above 0"));
}

TEST(MeshSampling, TransformsMoveCornersAndMirrorUVs) {
    TriangleMesh mesh(planeGrid(1, 1));
    const std::vector<Triangle> before = mesh.getTriangles();
    mesh.applyTransform({1, 0, 0}, {0, 0, 0}, 1);
    for (std::size_t i = 0; i < before.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(mesh.getTriangles()[i].corners[k].position, before[i].corners[k].position + Point3D(1, 0, 0));
            EXPECT_EQ(mesh.getTriangles()[i].corners[k].normal, mesh.getTriangles()[i].normal);
        }
    // A quarter turn "about z" by the first angle, then doubled size: x goes to -y.
    mesh.applyTransform({0, 0, 0}, {90, 0, 0}, 2);
    expectNear(mesh.getTriangles()[0].corners[0].position, {0, -0, 2}, 1e-6);  // was (0, 0, 1)
    Point3D min, max;
    mesh.getBounds(&min, &max);
    // After the shift x runs from 0 to 2. The turn makes that y from 0 to -2, and doubling takes
    // it to -4.
    EXPECT_NEAR(min.y, -4, 1e-6);
    EXPECT_NEAR(max.y, 0, 1e-6);

    TriangleMesh uvs(planeGrid(2, 2));
    const std::vector<Triangle> original = uvs.getTriangles();
    // Only u is mirrored, 0 to 1, and v stays. A second mirroring must restore each coordinate
    // exactly.
    uvs.applyParameterizationTransform(true, false);
    EXPECT_EQ(uvs.getTriangles()[0].corners[0].uv, Point2D(1, 0));
    uvs.applyParameterizationTransform(true, false);
    for (std::size_t i = 0; i < original.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(uvs.getTriangles()[i].corners[k].uv, original[i].corners[k].uv);
    TriangleMesh noUV(planeGrid(2, 2), false);
    noUV.applyParameterizationTransform(true, true);
    EXPECT_EQ(noUV.getTriangles()[0].corners[0].uv, original[0].corners[0].uv);  // unchanged
}

TEST(MeshSampling, CentroidIsAreaWeighted) {
    const Triangle big = triangle(corner({0, 0, 0}), corner({2, 0, 0}), corner({0, 0, 2}));
    const Triangle shifted = triangle(corner({4, 0, 0}), corner({6, 0, 0}), corner({4, 0, 2}));
    const Triangle flat = triangle(corner({100, 0, 0}), corner({101, 0, 0}), corner({102, 0, 0}));
    const TriangleMesh mesh({big, shifted, flat});
    // The first two triangles have area 2 each, so their plain mean is the weighted one. The third
    // has its corners on one line and thus no weight, though it still counts for the bounds below.
    expectNear(mesh.getCentroid(), (big.centroid + shifted.centroid) * 0.5, 1e-12);
    Point3D min, max;
    mesh.getBounds(&min, &max);
    EXPECT_EQ(max, Point3D(102, 0, 2));
    mesh.getBounds(&min, nullptr);  // nothing happens with an output missing
}

TEST(MeshSampling, ScaleToUnitRectangleAddsAFloor) {
    TriangleMesh mesh({triangle(corner({10, 0, 3}), corner({14, 0, 3}), corner({12, 2, 5}))});
    // One factor serves all axes: the x extent of 4 becomes 1, so y = 2 turns into 2 / 4 - 0.5 = 0
    // and z = 5 into (5 - 3) / 4 = 0.5.
    mesh.scaleToUnitRectangle();
    const std::vector<Triangle>& t = mesh.getTriangles();
    ASSERT_EQ(t.size(), 3u);
    expectNear(t[0].corners[0].position, {-0.5, -0.5, 0});
    expectNear(t[0].corners[1].position, {0.5, -0.5, 0});
    expectNear(t[0].corners[2].position, {0, 0, 0.5});
    // The floor is two triangles at z = 0 reaching 0.2 past the scaled mesh on each side: x from
    // -0.7 to 0.7, y from -0.7 to 0.2.
    expectNear(t[1].corners[0].position, {-0.7, -0.7, 0});
    expectNear(t[1].corners[1].position, {0.7, 0.2, 0});
    expectNear(t[2].corners[1].position, {0.7, -0.7, 0});
    EXPECT_EQ(t[1].corners[0].uv, kUnsetUV);
    EXPECT_EQ(t[1].corners[0].normal, t[1].normal);
    EXPECT_NEAR(std::abs(t[1].normal.z), 1, 1e-12);
}
