/*
 * Checks a section of a sphere against hand-worked geometry: ray crossings, the section test, the
 * mapping to and from screen coordinates, heading, outline and tessellation. A point at azimuth
 * theta and elevation phi is centre + r * (sin theta cos phi, cos theta cos phi, sin phi), so
 * theta 0 looks along +y. The constructor takes the centre, the radius, then the theta and phi
 * ranges in radians. The tests build their own screens and have just the two angle constants in
 * common.
 */
#include "ScreenTestSupport.h"

#include "PlyraScreen/SphericalScreen.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace PlyraScreen;

using ScreenTest::expectNear;

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180;
}  // namespace

TEST(SphericalScreen, RayFromTheCentreMeetsTheSphereOnceAhead) {
    const SphericalScreen sphere({0, 0, 0}, 2, -1, 1, -0.5, 0.5);
    // The second argument is another point on the ray, not a direction. The opposite crossing, (0,
    // -2, 0), lies behind the start and outside the azimuths -1 .. 1, which leaves one hit.
    const IntersectionSet hits = sphere.intersect({0, 0, 0}, {0, 1, 0});
    ASSERT_EQ(hits.count(), 1);
    expectNear(hits.first().point, {0, 2, 0});
    // The side is the sign of the ray's direction along the normal, which points to the centre:
    // going out gives -1, coming in gives 1.
    EXPECT_EQ(hits.first().side, -1);
    expectNear(sphere.mapInto2D(hits.first().point, false), {0.5, 0.5});
}

TEST(SphericalScreen, RayThroughTheCentreFromOutsideGivesTheNearerCrossingFirst) {
    const SphericalScreen sphere({1, 0, 0}, 2, -3.2, 3.2, -0.5, 0.5);
    const IntersectionSet hits = sphere.intersect({1, -5, 0}, {1, -4.5, 0});
    ASSERT_EQ(hits.count(), 2);
    expectNear(hits.get(0).point, {1, -2, 0});
    expectNear(hits.get(1).point, {1, 2, 0});
    EXPECT_EQ(hits.get(0).side, 1);
    EXPECT_EQ(hits.get(1).side, -1);
    // The continued sphere filtered by side.
    const IntersectionSet leaving = sphere.intersectExtrapolatedWithSpecifiedNormal({1, -5, 1}, {1, -4.5, 1}, -1);
    // At z = 1 the elevation is asin(1 / 2) = 0.524, just above the section's 0.5, so the ray
    // meets the continued sphere alone, at y = -1.732 and 1.732. Side -1 keeps the second.
    ASSERT_EQ(leaving.count(), 1);
    EXPECT_GT(leaving.first().point.y, 0);
    // A tangent ray ahead gives its point twice.
    const IntersectionSet tangent = SphericalScreen({0, 0, 0}, 1, -4, 4, -1.5, 1.5).intersect({-3, -1, 0}, {0, -1, 0});
    ASSERT_EQ(tangent.count(), 2);
    expectNear(tangent.get(0).point, {0, -1, 0}, 1e-6);
    expectNear(tangent.get(1).point, {0, -1, 0}, 1e-6);
}

TEST(SphericalScreen, SectionTestWrapsAzimuthsAndChecksTheRadius) {
    struct Case {
        const char* name;
        double minTheta, maxTheta, theta, phi, radius;
        bool on;
    };
    // -2.5 + 2 pi = 3.783 falls in 2 .. 4, while -0.5 and -0.5 + 2 pi = 5.783 both miss -2 .. -1.
    // The last two rows bracket the radius tolerance: a relative error of 1e-3 fails and 1e-8
    // passes.
    const Case cases[] = {
        {"above the upper azimuth", -2, -1, -0.5, 0, 2, false},
        {"wrapped into 2 .. 4", 2, 4, -2.5, 0, 2, true},
        {"inside", -1, 1, 0.25, 0.25, 2, true},
        {"above the top", -1, 1, 0.25, 0.6, 2, false},
        {"radius off by 1e-3 r", -1, 1, 0.25, 0, 2.002, false},
        {"radius off by 1e-8 r", -1, 1, 0.25, 0, 2.00000002, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SphericalScreen sphere({1, 1, 1}, 2, c.minTheta, c.maxTheta, -0.5, 0.5);
        const Point<double, 3> p(1 + c.radius * std::sin(c.theta) * std::cos(c.phi),
                                 1 + c.radius * std::cos(c.theta) * std::cos(c.phi), 1 + c.radius * std::sin(c.phi));
        EXPECT_EQ(sphere.isOnScreenSection(p), c.on);
    }
}

TEST(SphericalScreen, MapsScreenCoordinatesBothWays) {
    const SphericalScreen sphere({1, 2, 3}, 2, 2, 4, -0.5, 0.5);
    struct Case {
        double theta, phi;
        Point<double, 2> uv;
    };
    // u runs from the lower azimuth to the upper, v from the top elevation down, so (2, 0.5) is
    // (0, 0). In the second row u = 1.783 / 2 = 0.892.
    const Case cases[] = {{3, 0, {0.5, 0.5}},
                          {-2.5 + 2 * kPi, 0.25, {(3.78318530718 - 2) / 2, 0.25}},
                          {2, 0.5, {0, 0}},
                          {4, -0.5, {1, 1}}};
    for (const Case& c : cases) {
        const Point<double, 3> p(1 + 2 * std::sin(c.theta) * std::cos(c.phi),
                                 2 + 2 * std::cos(c.theta) * std::cos(c.phi), 3 + 2 * std::sin(c.phi));
        expectNear(sphere.mapInto2D(p, false), c.uv, 1e-9);
        Point<double, 3> back;
        EXPECT_TRUE(sphere.mapInto3D(c.uv, back, false));
        expectNear(back, p, 1e-9);
    }
    Point<double, 3> out;
    // v = 1.2 means phi = 0.5 - 1.2 = -0.7, below the section; the last argument decides whether
    // such coordinates are refused or continued on the sphere.
    EXPECT_FALSE(sphere.mapInto3D({0.5, 1.2}, out, false));
    EXPECT_TRUE(sphere.mapInto3D({0.5, 1.2}, out, true));
    expectNear(sphere.getScreenNormal({1, 4, 3}), {0, -1, 0});
    EXPECT_EQ(sphere.getScreenNormal({1, 2, 3}), Point3D(0, 0, 0));
}

TEST(SphericalScreen, HeadingPointsThroughTheWidestOpening) {
    struct Case {
        const char* name;
        double minTheta, maxTheta, minPhi, maxPhi;
        Point<double, 3> heading;
    };
    // Over a full turn the horizontal parts cancel, so a dome heads straight up or down, not
    // toward its middle azimuth. The band heads to (10 + 110) / 2 = 60 degrees, about 1.0472 rad.
    const Case cases[] = {
        {"full dome", 0, 2 * kPi, 0, kPi / 2, {0, 0, 1}},
        {"hanging dome", 0, 2 * kPi, -kPi / 2, 0, {0, 0, -1}},
        {"band", 10 * kDegree, 110 * kDegree, -20 * kDegree, 20 * kDegree, {std::sin(1.0472), std::cos(1.0472), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(SphericalScreen({0, 0, 0}, 1, c.minTheta, c.maxTheta, c.minPhi, c.maxPhi).getCenterOfScreenHeading(),
                   c.heading, 1e-4);
    }
    // The band's spread is the angle to its farthest outline point, seen from the origin.
    const SphericalScreen band({0, 0, 0}, 1, -50 * kDegree, 50 * kDegree, -20 * kDegree, 20 * kDegree);
    // The corner is 52.8 degrees from the heading, farther than the middle of a side edge at 50.
    const double corner = std::acos(std::cos(50 * kDegree) * std::cos(20 * kDegree));
    EXPECT_NEAR(band.getMaxAngleFromHeading(), corner, 1e-9);
}

TEST(SphericalScreen, BoundaryCountsComeFromTheSpans) {
    std::vector<ScreenPolyline> outline;
    SphericalScreen({0, 0, 0}, 1, 0, kPi / 2, 0, kPi / 6).sampleBoundary(outline);
    ASSERT_EQ(outline.size(), 4u);
    // 90 degrees of azimuth give 45 points and 30 degrees of elevation give 15: one per two
    // degrees.
    EXPECT_EQ(outline[0].size(), 45u);  // left edge: from the azimuth span
    EXPECT_EQ(outline[1].size(), 15u);  // bottom: from the elevation span
    EXPECT_EQ(outline[2].size(), 45u);
    EXPECT_EQ(outline[3].size(), 15u);
    expectNear(outline[0].front(), {0, std::cos(kPi / 6), std::sin(kPi / 6)});  // (0, 0): top left
    expectNear(outline[1].front(), {0, 1, 0});                                  // (0, 1): bottom left

    outline.clear();
    SphericalScreen({0, 0, 0}, 1, 1, 0, 0, 1).sampleBoundary(outline);  // a negative span
    ASSERT_EQ(outline.size(), 4u);
    EXPECT_TRUE(outline[0].empty());
    EXPECT_TRUE(outline[2].empty());
}

TEST(SphericalScreen, CalibrationTessellationAndBounds) {
    const SphericalScreen sphere({5, 0, 0}, 2, -1, 1, -0.5, 0.5);
    const std::vector<Point<double, 3>> points = sphere.getDefaultCalibrationPoints(2, 3);
    ASSERT_EQ(points.size(), 6u);
    expectNear(points[0], {2 * std::sin(-1.0) * std::cos(0.5), 2 * std::cos(-1.0) * std::cos(0.5), 2 * std::sin(0.5)});
    // The elevation changes fastest: index 1 is still at theta -1, on the middle one of three
    // rows.
    expectNear(points[1], {2 * std::sin(-1.0), 2 * std::cos(-1.0), 0});  // relative to the centre

    Point<double, 3> eye;
    std::vector<int> indices;
    std::vector<Point<double, 3>> vertices, normals;
    sphere.generateGeometry(eye, indices, vertices, normals);
    EXPECT_EQ(eye, Point3D(0, -10, 0));
    // 100 x 100 vertices make 99 x 99 cells, and two triangles per cell give 9801 * 6 = 58806
    // indices.
    ASSERT_EQ(vertices.size(), 10000u);
    EXPECT_EQ(indices.size(), 58806u);
    expectNear(vertices[0],
               {5 + 2 * std::sin(-1.0) * std::cos(0.5), 2 * std::cos(-1.0) * std::cos(0.5), 2 * std::sin(0.5)});
    expectNear(normals[0] * -2.0 + Point3D(5, 0, 0), vertices[0]);  // toward the centre

    Point<double, 3> min, max;
    sphere.getBounds(&min, &max);
    // The box encloses the whole sphere, x from 5 - 2 to 5 + 2, not just the section.
    EXPECT_EQ(min, Point3D(3, -2, -2));
    EXPECT_EQ(max, Point3D(7, 2, 2));
    EXPECT_FALSE(SphericalScreen().isValid());
    EXPECT_TRUE(sphere.isValid());
}
