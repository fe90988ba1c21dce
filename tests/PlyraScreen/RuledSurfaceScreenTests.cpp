/*
 * Holds a screen spanned between a top and a bottom arc to values that can be worked out by hand.
 * A shared helper builds the plain case of two equal quarter arcs, and unequal arcs are used where
 * the two must differ. Points go from uv to space and back, rays are cast at the surface and its
 * continuation, and the normals, tessellation, samples and hash are checked on the same mapping.
 * Tolerances are loose where a result comes from the numeric search and tight where it is computed
 * directly.
 */
#include "ScreenTestSupport.h"

#include "PlyraScreen/RuledSurfaceScreen.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace PlyraScreen;

using ScreenTest::expectNear;

namespace {

constexpr double kPi = 3.141592653589793;
// With half the chord 1 and half the angle 45 degrees, the radius is 1 / sin 45 = sqrt(2) and the
// centre lies 1 behind the chord, so the bulge is sqrt(2) - 1, about 0.4142.
const double kSagitta = std::sqrt(2.0) - 1;  // how far the middle of a quarter arc of chord 2 bulges

// Chord 2, height 1, both arcs a quarter circle of radius sqrt(2) around (0, -1, +-0.5).
RuledSurfaceScreen quarterArcs() {
    return RuledSurfaceScreen(2, 1, 0, kPi / 2, 0, kPi / 2);
}

// The vector must not be zero, since it is divided by its length; the callers pass steps between
// two distinct surface points.
Point<double, 3> unitOf(const Point<double, 3>& w) {
    return w / w.length();
}

}  // namespace

TEST(RuledSurfaceScreen, ArcsJoinTheCornersAndBulgeTowardTheViewerAxis) {
    const RuledSurfaceScreen screen = quarterArcs();
    struct Case {
        Point<double, 2> uv;
        Point<double, 3> point;
    };
    // u runs from x = -1 to x = 1 and v runs downward, from the top arc at z = 0.5 to the bottom
    // arc at z = -0.5.
    const Case cases[] = {
        {{0, 0}, {-1, 0, 0.5}},
        {{1, 1}, {1, 0, -0.5}},
        {{0.5, 0}, {0, kSagitta, 0.5}},
        {{0.5, 0.5}, {0, kSagitta, 0}},
    };
    for (const Case& c : cases) {
        Point<double, 3> out;
        EXPECT_TRUE(screen.mapInto3D(c.uv, out, false));
        expectNear(out, c.point);
    }
    expectNear(screen.getEyepoint(), {0, -1, 0});
    // The search range reaches half a unit past 0 to 1 on either side, which leaves room for hits
    // on the continued surface.
    EXPECT_DOUBLE_EQ(screen.getSearchLow(), -0.5);
    EXPECT_DOUBLE_EQ(screen.getSearchHigh(), 1.5);
}

TEST(RuledSurfaceScreen, RayFromTheEyeMeetsTheMiddleOnceWithItsCoordinate) {
    const RuledSurfaceScreen screen = quarterArcs();
    // The second argument is a point the ray passes through, not a direction. The ray at height
    // 0.75 further down shows it: taken as a direction, (0, 0, 0.75) would run straight up and
    // never reach y = 0.414.
    const IntersectionSet hits = screen.intersect({0, -1, 0}, {0, kSagitta, 0});
    ASSERT_EQ(hits.count(), 1);
    expectNear(hits.first().point, {0, kSagitta, 0}, 1e-6);
    EXPECT_TRUE(hits.first().hasUV);
    expectNear(hits.first().uv, {0.5, 0.5}, 1e-6);
    EXPECT_EQ(hits.first().side, 1);
    EXPECT_EQ(hits.first().triangleIndex, -1);
}

TEST(RuledSurfaceScreen, RaysBesideOrBeyondTheSurface) {
    const RuledSurfaceScreen screen = quarterArcs();
    // Outside the range of the arc parameter: nothing, also on the continued surface.
    EXPECT_TRUE(screen.intersect({5, -1, 0}, {5, 0, 0}).empty());
    EXPECT_TRUE(screen.intersectExtrapolatedWithSpecifiedNormal({5, -1, 0}, {5, 0, 0}, 1).empty());

    // Above the top arc only the continued surface is met; v is the unsigned distance from
    // the top arc, so 0.25 above reads like 0.25 below.
    EXPECT_TRUE(screen.intersect({0, -1, 0.75}, {0, 0, 0.75}).empty());
    const IntersectionSet above = screen.intersectExtrapolatedWithSpecifiedNormal({0, -1, 0.75}, {0, 0, 0.75}, -1);
    ASSERT_EQ(above.count(), 1);
    expectNear(above.first().point, {0, kSagitta, 0.75}, 1e-6);
    expectNear(above.first().uv, {0.5, 0.25}, 1e-6);
    const IntersectionSet below = screen.intersect({0, -1, 0.25}, {0, 0, 0.25});
    ASSERT_EQ(below.count(), 1);
    EXPECT_NEAR(below.first().uv.y, 0.25, 1e-6);

    // The surface behind the ray's start is met as well.
    const IntersectionSet behind = screen.intersect({0, 1, 0}, {0, 2, 0});
    ASSERT_EQ(behind.count(), 1);
    expectNear(behind.first().point, {0, kSagitta, 0}, 1e-6);
}

TEST(RuledSurfaceScreen, InverseMappingAndSectionFollowTheSearch) {
    const RuledSurfaceScreen screen(3, 2, 0, 1.2, 0, 0.4);  // top more curved than bottom
    for (const Point<double, 2> uv : {Point2D(0.3, 0.6), Point2D(0.9, 0.1), Point2D(0.5, 1)}) {
        Point<double, 3> p;
        EXPECT_TRUE(screen.mapInto3D(uv, p, false));
        expectNear(screen.mapInto2D(p, false), uv, 1e-5);
        EXPECT_TRUE(screen.isOnScreenSection(p));
        // A point moved by only 0.001 toward the viewer is already off the section, so the
        // tolerance there must stay below that.
        EXPECT_FALSE(screen.isOnScreenSection(p + Point3D(0, -1e-3, 0)));
    }
    Point<double, 3> out;
    EXPECT_FALSE(screen.mapInto3D({1.1, 0.5}, out, false));
    EXPECT_TRUE(screen.mapInto3D({1.1, 0.5}, out, true));
    // The failure value equals the coordinate of a real corner, so a caller cannot tell from the
    // result alone that nothing was found.
    EXPECT_EQ(screen.mapInto2D({50, 0, 0}, false), Point2D(0, 0));  // beside the search range
}

TEST(RuledSurfaceScreen, NormalPointsAwayFromTheArcsCentres) {
    const RuledSurfaceScreen screen = quarterArcs();
    expectNear(screen.getScreenNormal({0, kSagitta, 0}), {0, 1, 0}, 1e-4);  // the search stops within 1e-5
    Point<double, 3> p;
    screen.mapInto3D({0.2, 0.7}, p, true);
    const Point<double, 3> n = screen.getScreenNormal(p);
    EXPECT_NEAR(n.length(), 1.0, 1e-9);
    // Two tiny steps, along the arc and down the surface, stand in for the tangents. The step
    // along the arc is a chord of a curve and gets the wider tolerance; the one down is straight
    // because both arcs are equal.
    Point<double, 3> along, down;
    screen.mapInto3D({0.2001, 0.7}, along, true);
    screen.mapInto3D({0.2, 0.7001}, down, true);
    EXPECT_NEAR(n.dot(unitOf(along - p)), 0.0, 1e-3);
    EXPECT_NEAR(n.dot(unitOf(down - p)), 0.0, 1e-6);
    EXPECT_GT(n.y, 0);
}

TEST(RuledSurfaceScreen, NormalOffTheSurfaceIsZeroAndWarns) {
    const RuledSurfaceScreen screen = quarterArcs();
    PlyraTest::LogCapture capture("Plyra.PlyraScreen.ScreenGeometry");
    EXPECT_EQ(screen.getScreenNormal({0, kSagitta + 0.1, 0}), Point3D(0, 0, 0));  // 5 % of the width
    EXPECT_TRUE(capture.contains("couldn't find solution for getScreenNormal at : 0.000000 0.514214 0.000000"));
    // A quarter arc is within the supported curvature, so only the message about the missing
    // solution may appear.
    EXPECT_FALSE(capture.contains("might not work"));

    // An angle of 3.5 is just over pi, enough for the curvature warning. Only the log matters
    // here, so the returned normal is dropped.
    const RuledSurfaceScreen wide(2, 1, 0, 3.5, 0, 1);
    wide.getScreenNormal({0, 0, 0});
    EXPECT_TRUE(
        capture.contains("getScreenNormal for ruled surface screen might not work if the angle of curvature "
                         "is more that 180 degrees"));
}

TEST(RuledSurfaceScreen, TessellationNormalsAreUnitAndPerpendicularAlsoOnTheLastLines) {
    const RuledSurfaceScreen screen(2, 1, 0, 1.5, 0, 0.5);
    Point<double, 3> eye;
    std::vector<int> indices;
    std::vector<Point<double, 3>> vertices, normals;
    screen.generateGeometry(eye, indices, vertices, normals);
    EXPECT_EQ(eye, Point3D(0, -5, 0));  // size max(1, 0.5) = 1
    ASSERT_EQ(vertices.size(), 10000u);
    ASSERT_EQ(normals.size(), 10000u);
    // A grid of 100 by 100 vertices has 99 * 99 = 9801 cells, each with two triangles of three
    // indices: 9801 * 6 = 58806.
    EXPECT_EQ(indices.size(), 58806u);
    for (const int i : {0, 50, 99}) {
        // Vertices are stored column by column with v running fastest, so column 50 ends at 50 *
        // 100 + 99 = 5099. That vertex has no neighbour further down, which is why the edge is
        // taken back to the one before it.
        const std::size_t here = static_cast<std::size_t>(i) * 100 + 99;  // v = 1
        SCOPED_TRACE(i);
        EXPECT_NEAR(normals[here].length(), 1.0, 1e-12);
        EXPECT_NEAR(normals[here].dot(vertices[here] - vertices[here - 1]), 0.0, 1e-12);
        Point<double, 3> expected;
        screen.mapInto3D({i / 99.0, 1}, expected, true);
        expectNear(vertices[here], expected, 1e-12);
    }
}

TEST(RuledSurfaceScreen, CalibrationAndSamplesUseTheSurfaceMapping) {
    const RuledSurfaceScreen screen = quarterArcs();
    const std::vector<Point<double, 3>> points = screen.getDefaultCalibrationPoints(3, 2);
    ASSERT_EQ(points.size(), 6u);
    expectNear(points[0], {-1, 0, 0.5});
    // Index 3 is the second column and second row, uv (0.5, 1); stored row by row it would be the
    // left end of the bottom arc instead.
    expectNear(points[3], {0, kSagitta, -0.5});
    ScreenSampleMap samples;
    // Three samples from -0.25 to 1.25 fall on u = -0.25, 0.5 and 1.25 at v = 0.5. The key pairs
    // the sample's index with the row passed in, hence {1, 4} for the middle one.
    screen.sampleHorizontally(0.5, -0.25, 1.25, 3, 4, samples, false);
    EXPECT_EQ(samples.size(), 1u);  // only u = 0.5 lies on the section
    expectNear(samples.at({1, 4}), {0, kSagitta, 0});
    // The map still holds the middle sample; its key comes up again, so the size ends at 3 and not
    // 4.
    screen.sampleHorizontally(0.5, -0.25, 1.25, 3, 4, samples, true);
    EXPECT_EQ(samples.size(), 3u);
}

TEST(RuledSurfaceScreen, ConfigurationHashPutsTheHeightFirst) {
    ScreenTest::FakeConfig config;
    config.width = 2;
    config.height = 1;
    config.minTheta = 0;
    config.maxTheta = 1;
    config.minPhi = 0;
    config.maxPhi = 0.5;
    const RuledSurfaceScreen screen(&config);
    EXPECT_TRUE(screen.isValid());
    // Both hashes cover the same settings but take width and height in a different order, so 2 by
    // 1 tells them apart. With 2 by 2 the order makes no difference and they agree.
    EXPECT_NE(ScreenTest::hex(RuledSurfaceScreen::calcUniqueDataHash(&config)),
              ScreenTest::hex(screen.getUniqueDataHash()));
    config.height = 2;
    EXPECT_EQ(ScreenTest::hex(RuledSurfaceScreen::calcUniqueDataHash(&config)),
              ScreenTest::hex(RuledSurfaceScreen(2, 2, 0, 1, 0, 0.5).getUniqueDataHash()));
    EXPECT_FALSE(RuledSurfaceScreen().isValid());
}
