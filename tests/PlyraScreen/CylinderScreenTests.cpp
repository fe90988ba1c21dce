/*
 * Checks CylinderScreen, an upright cylinder section given by centre, radius, azimuth range and
 * height, against values worked out by hand. Azimuth 0 points along +y and grows toward +x, so a
 * surface point is centre + (r sin theta, r cos theta, z). The tests follow a ray to its hits, map
 * the hits to u along the azimuth and v down from the top edge, and map back. Others cover the
 * outline, the generated mesh, the viewing data and building from a configuration.
 */
#include "ScreenTestSupport.h"

#include "PlyraScreen/CylinderScreen.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace PlyraScreen;

using ScreenTest::expectNear;

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

TEST(CylinderScreen, MeetsOnlyTheSurfaceAheadOfTheRay) {
    const CylinderScreen cylinder({2, 3, 0}, 1, -1, 1, 2);
    // The ray starts on the axis, so the crossings are at t = 1 and t = -1.
    const IntersectionSet hits = cylinder.intersect({2, 3, 0}, {2, 4, 0});
    ASSERT_EQ(hits.count(), 1);  // the crossing behind the start (t = -1) is dropped
    expectNear(hits.first().point, {2, 4, 0});
    // Side -1 marks a ray that leaves through the surface from inside; a ray coming in from
    // outside gets 1.
    EXPECT_EQ(hits.first().side, -1);
    EXPECT_FALSE(hits.first().hasUV);
    EXPECT_EQ(hits.first().triangleIndex, -1);
    // The hit has azimuth 0 in -1 .. 1 and z = 0 in -1 .. 1, so both coordinates are one half.
    expectNear(cylinder.mapInto2D(hits.first().point, false), {0.5, 0.5});
}

TEST(CylinderScreen, KeepsEachOfTwoCrossingsThatLiesOnTheSection) {
    struct Case {
        const char* name;
        double minTheta, maxTheta;
        std::vector<Point<double, 3>> points;
        std::vector<int> sides;
    };
    // The ray runs along +x and crosses at (-1, 0, 0), azimuth -1.571, and at (1, 0, 0), azimuth
    // 1.571. A range of 0 .. 2 keeps just the second and -1 .. 1 keeps neither. When both remain,
    // they come in order along the ray.
    const Case cases[] = {
        {"both", -2, 2, {{-1, 0, 0}, {1, 0, 0}}, {1, -1}},
        {"exit only", 0, 2, {{1, 0, 0}}, {-1}},
        {"entry only", -2, 0, {{-1, 0, 0}}, {1}},
        {"neither", -1, 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CylinderScreen cylinder({0, 0, 0}, 1, c.minTheta, c.maxTheta, 2);
        const IntersectionSet hits = cylinder.intersect({-5, 0, 0}, {-4, 0, 0});
        ASSERT_EQ(hits.count(), static_cast<int>(c.points.size()));
        for (int i = 0; i < hits.count(); ++i) {
            expectNear(hits.get(i).point, c.points[static_cast<std::size_t>(i)]);
            EXPECT_EQ(hits.get(i).side, c.sides[static_cast<std::size_t>(i)]);
        }
    }
}

TEST(CylinderScreen, ContinuedSurfaceIsFilteredBySide) {
    const CylinderScreen cylinder({0, 0, 0}, 1, -0.1, 0.1, 0.5);
    // The last argument picks the crossing by its side: 1 gives the entry at x = -1, and -1 gives
    // the exit at x = 1. A value of 0 matches neither, so the result is empty.
    const IntersectionSet entering = cylinder.intersectExtrapolatedWithSpecifiedNormal({-5, 0, 3}, {-4, 0, 3}, 1);
    ASSERT_EQ(entering.count(), 1);  // beyond the height and azimuths of the section
    expectNear(entering.first().point, {-1, 0, 3});
    const IntersectionSet leaving = cylinder.intersectExtrapolatedWithSpecifiedNormal({-5, 0, 3}, {-4, 0, 3}, -1);
    ASSERT_EQ(leaving.count(), 1);
    expectNear(leaving.first().point, {1, 0, 3});
    EXPECT_TRUE(cylinder.intersectExtrapolatedWithSpecifiedNormal({-5, 0, 3}, {-4, 0, 3}, 0).empty());
    EXPECT_TRUE(cylinder.intersect({0, 0.5, 0}, {0, 0.5, 1}).empty());  // parallel to the axis
    EXPECT_TRUE(cylinder.intersect({3, 0, 0}, {3, 1, 0}).empty());      // misses
}

TEST(CylinderScreen, WrapsAzimuthsBelowZeroIntoTheRange) {
    struct Case {
        const char* name;
        double minTheta, maxTheta, theta, u;
    };
    // The azimuth computed from a point can be negative while the range is not. For 1 .. 7, -0.5
    // becomes 5.783 and u = 4.783 / 6 = 0.797. For 0 .. 6, -0.1 would become 6.183, past the end,
    // so it stays as it is and u is slightly negative. A reversed range simply gives a negative
    // span: (0.5 - 1) / -2 = 0.25.
    const Case cases[] = {
        {"theta + 2 pi within 1 .. 7", 1, 7, -0.5, (-0.5 + kTwoPi - 1) / 6},
        {"theta + 2 pi beyond 0 .. 6", 0, 6, -0.1, -0.1 / 6},
        {"positive theta as it is", -1, 1, 0.5, 0.75},
        {"reversed range", 1, -1, 0.5, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CylinderScreen cylinder({0, 0, 1}, 2, c.minTheta, c.maxTheta, 2);
        const Point<double, 3> p(2 * std::sin(c.theta), 2 * std::cos(c.theta), 1.5);
        const Point<double, 2> uv = cylinder.mapInto2D(p, false);
        EXPECT_NEAR(uv.x, c.u, 1e-12);
        // The centre is at z = 1 and the height is 2, so the top is at 2 and v = (2 - 1.5) / 2.
        EXPECT_NEAR(uv.y, 0.25, 1e-12);
        Point<double, 3> back;
        // Extrapolation is allowed because the second case has u below 0. A shift by a full turn
        // does not matter here, since sine and cosine give the same point.
        cylinder.mapInto3D(uv, back, true);
        expectNear(back, p, 1e-9);
    }
}

TEST(CylinderScreen, SectionTestUsesTheSquaredRadiusAndWrappedAzimuth) {
    const CylinderScreen cylinder({0, 0, 0}, 1, -1, 1, 2);
    EXPECT_FALSE(cylinder.isOnScreenSection({0, 1.001, 0}));
    // The squared radius is 1 + 2e-7 here and passes, while 1.001 squared is about 1.002 and does
    // not.
    EXPECT_TRUE(cylinder.isOnScreenSection({0, 1 + 1e-7, 0}));
    EXPECT_FALSE(cylinder.isOnScreenSection({0, 1, 1.01}));
    EXPECT_FALSE(cylinder.isOnScreenSection({std::sin(1.1), std::cos(1.1), 0}));
    const CylinderScreen wide({0, 0, 0}, 1, 2, 4, 2);
    EXPECT_TRUE(wide.isOnScreenSection({std::sin(-2.5), std::cos(-2.5), 0}));  // -2.5 + 2 pi = 3.78
    const CylinderScreen beyond({0, 0, 0}, 1, -7, -5, 2);
    // The wrap works downward too: the point's azimuth comes out as 0.283, and less a full turn it
    // is -6, inside -7 .. -5.
    EXPECT_TRUE(beyond.isOnScreenSection({std::sin(-6.0), std::cos(-6.0), 0}));
    Point<double, 3> out;
    EXPECT_FALSE(cylinder.mapInto3D({1.2, 0.5}, out, false));
    EXPECT_TRUE(cylinder.mapInto3D({1.2, 0.5}, out, true));
    // The normal points toward the axis and has length 1, whatever the point's height and
    // distance. On the axis there is no direction to take, and the result is the zero vector.
    expectNear(cylinder.getScreenNormal({0, 2, 5}), {0, -1, 0});
    EXPECT_EQ(cylinder.getScreenNormal({0, 0, 5}), Point3D(0, 0, 0));
}

TEST(CylinderScreen, BoundaryHasAPointPerTwoDegreesAndNoSidesOnAFullCircle) {
    struct Case {
        const char* name;
        double minTheta, maxTheta;
        std::vector<std::size_t> sizes;
    };
    // The polylines run top, right, bottom, left. 90 degrees give 90 / 2 = 45 points on the curved
    // edges, and 0.03 radians are 1.72 degrees, which rounds down to none. On a full circle the
    // two sides would coincide, so they stay empty, but four polylines are still returned.
    const Case cases[] = {
        {"90 degrees", 0, 1.5707963267948966, {45, 20, 45, 20}},
        {"full circle", 0, kTwoPi, {180, 0, 180, 0}},
        {"under two degrees", 0, 0.03, {0, 20, 0, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScreenPolyline> outline;
        CylinderScreen({0, 0, 0}, 1, c.minTheta, c.maxTheta, 2).sampleBoundary(outline);
        ASSERT_EQ(outline.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(outline[i].size(), c.sizes[i]) << "polyline " << i;
    }
    std::vector<ScreenPolyline> outline;
    CylinderScreen({0, 0, 0}, 1, 0, 1.5707963267948966, 2).sampleBoundary(outline);
    expectNear(outline[0].front(), {0, 1, 1});   // top edge from u = 0
    expectNear(outline[2].front(), {1, 0, -1});  // bottom edge from u = 1
    // An edge stops one step before its end, because that corner is the first point of the next
    // edge. With 20 steps over a height of 2, the last z is 1 - 2 / 20 = 0.9.
    expectNear(outline[3].back(), {0, 1, 0.9});  // left edge up to v = 1/20
}

TEST(CylinderScreen, CalibrationPointsAndTessellationAreRelativeToTheCentre) {
    const CylinderScreen cylinder({2, 3, 0}, 1, -1, 1, 2);
    const std::vector<Point<double, 3>> points = cylinder.getDefaultCalibrationPoints(3, 3);
    ASSERT_EQ(points.size(), 9u);
    // The centre (2, 3, 0) is not added: the first point is the top corner at azimuth -1 as seen
    // from the axis.
    expectNear(points[0], {std::sin(-1.0), std::cos(-1.0), 1});
    expectNear(points[4], {0, 1, 0});
    expectNear(points[8], {std::sin(1.0), std::cos(1.0), -1});

    Point<double, 3> eye;
    std::vector<int> indices;
    std::vector<Point<double, 3>> vertices, normals;
    cylinder.generateGeometry(eye, indices, vertices, normals);
    EXPECT_EQ(eye, Point3D(0, -5, 0));  // size max(1, 1) = 1
    EXPECT_EQ(vertices.size(), 10000u);
    EXPECT_EQ(normals.size(), 10000u);
    // The 100 x 100 vertices form 99 x 99 cells of two triangles, so 99 * 99 * 6 = 58806 indices.
    EXPECT_EQ(indices.size(), 58806u);
    expectNear(vertices[0], {std::sin(-1.0), std::cos(-1.0), 1});
    expectNear(vertices[9999], {std::sin(1.0), std::cos(1.0), -1});
    expectNear(normals[9999], {-std::sin(1.0), -std::cos(1.0), 0});
    EXPECT_EQ((std::vector<int>(indices.begin(), indices.begin() + 6)), (std::vector<int>{0, 100, 101, 0, 101, 1}));
    // The last cell starts at vertex 9898, and its second triangle ends with the neighbour 9899,
    // following the 0, 101, 1 pattern of the first cell.
    EXPECT_EQ(indices.back(), 9899);
}

TEST(CylinderScreen, HeadingAndSpread) {
    const CylinderScreen cylinder({0, 0, 0}, 1, 0.5, 1.5, 2);
    expectNear(cylinder.getCenterOfScreenHeading(), {std::sin(1.0), std::cos(1.0), 0});
    // Elevation of the top edge seen from the centre: half the height, 1, over the radius, 1. The
    // heading is the middle azimuth (0.5 + 1.5) / 2 = 1, and the widest angle is the one to a
    // corner of the section.
    const double e = std::atan2(1.0, 1.0);
    const Point<double, 3> corner(std::sin(1.5) * std::cos(e), std::cos(1.5) * std::cos(e), std::sin(e));
    EXPECT_NEAR(cylinder.getMaxAngleFromHeading(),
                std::acos(Point3D(std::sin(1.0), std::cos(1.0), 0).dot(corner) / corner.length()), 1e-12);
    EXPECT_EQ(cylinder.getEyepoint(), Point3D(0, 0, 0));
    EXPECT_FALSE(cylinder.isPlanar());
    // The presets differ from each other so that a write to either one shows; getBounds leaves
    // both untouched for a cylinder.
    Point<double, 3> min(7, 7, 7), max(8, 8, 8);
    cylinder.getBounds(&min, &max);
    EXPECT_EQ(min, Point3D(7, 7, 7));
    EXPECT_EQ(max, Point3D(8, 8, 8));
}

TEST(CylinderScreen, ValidityAndConfiguration) {
    EXPECT_FALSE(CylinderScreen().isValid());
    // A radius of 0 still counts as valid, unlike the default-constructed screen.
    EXPECT_TRUE(CylinderScreen({0, 0, 0}, 0, 0, 1, 1).isValid());
    ScreenTest::FakeConfig config;
    config.center = {1, 2, 3};
    config.radius = 4;
    config.minTheta = -0.5;
    config.maxTheta = 0.5;
    config.height = 2;
    const CylinderScreen cylinder(&config);
    EXPECT_EQ(cylinder.getCenter(), Point3D(1, 2, 3));
    EXPECT_EQ(cylinder.getRadius(), 4);
    EXPECT_EQ(cylinder.getHeight(), 2);
    // The hash computed from a configuration must equal that of the screen built from it, so both
    // have to cover the same values in the same way.
    EXPECT_EQ(ScreenTest::hex(CylinderScreen::calcUniqueDataHash(&config)),
              ScreenTest::hex(cylinder.getUniqueDataHash()));
}
