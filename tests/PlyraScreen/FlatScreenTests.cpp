/*
 * Checks FlatScreen, a rectangle in the plane y = 0 centred on the origin, with its normal along
 * -y and the viewer on that side. Rays are cut with the plane, hits are mapped to u from the left
 * and v down from the top, and both mappings may go beyond 0 .. 1. The remaining tests cover
 * tolerances, sampling into a map, the generated geometry and a change of size through a
 * configuration.
 */
#include "ScreenTestSupport.h"

#include "PlyraScreen/FlatScreen.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace PlyraScreen;

using ScreenTest::expectNear;

TEST(FlatScreen, ValidityDependsOnTheWidthOnly) {
    EXPECT_FALSE(FlatScreen().isValid());
    // A negative height is accepted and so is a width of 0; a negative width is what makes the
    // screen invalid.
    EXPECT_TRUE(FlatScreen(2, -1).isValid());
    EXPECT_FALSE(FlatScreen(-0.5, 2).isValid());
    EXPECT_TRUE(FlatScreen(0, 0).isValid());
    EXPECT_EQ(FlatScreen().getType(), "class FlatScreen");
    // Compares addresses: getType() refers to the same object as type(), not to an equal copy.
    EXPECT_EQ(&FlatScreen().getType(), &FlatScreen::type());
}

TEST(FlatScreen, IntersectsThePlaneInBothDirectionsOfTheRay) {
    struct Case {
        const char* name;
        Point<double, 3> from, through;
        bool onSection;  // intersect finds it
        bool onPlane;    // the continued plane is met
        Point<double, 3> point;
        int side;
    };
    // The first ray has direction (0.1, 1, 0.1) and reaches y = 0 at t = 5, giving (0.5, 0, 0.5).
    // Hits behind the start count as well, unlike on the cylinder. The side follows the ray's y
    // direction: -1 when y grows, 1 when it falls, even at a negative t. With a y step of 5e-7 the
    // ray is treated as parallel.
    const Case cases[] = {
        {"toward the screen", {0, -5, 0}, {0.1, -4, 0.1}, true, true, {0.5, 0, 0.5}, -1},
        {"pointing away (t = -5)", {0, -5, 0}, {0.1, -6, 0.1}, true, true, {-0.5, 0, -0.5}, 1},
        {"from behind", {0.2, 3, 0}, {0.2, 2, 0}, true, true, {0.2, 0, 0}, 1},
        {"beside the section", {3, -5, 0}, {3, -4, 0}, false, true, {3, 0, 0}, -1},
        {"y difference below 1e-6", {0, -5, 0}, {1, -5 + 5e-7, 1}, false, false, {}, 0},
        {"parallel", {0, -1, 0}, {1, -1, 0}, false, false, {}, 0},
    };
    const FlatScreen flat(2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IntersectionSet hits = flat.intersect(c.from, c.through);
        // Side 1 is requested throughout, yet hits with side -1 are expected as well: on a flat
        // screen this argument does not filter.
        const IntersectionSet continued = flat.intersectExtrapolatedWithSpecifiedNormal(c.from, c.through, 1);
        ASSERT_EQ(hits.count(), c.onSection ? 1 : 0);
        ASSERT_EQ(continued.count(), c.onPlane ? 1 : 0);
        if (!c.onPlane)
            continue;
        expectNear(continued.first().point, c.point);
        EXPECT_EQ(continued.first().side, c.side);
        EXPECT_FALSE(continued.first().hasUV);
        EXPECT_EQ(continued.first().triangleIndex, -1);
    }
    // For a width and height of 2, x = 0.5 gives u = 1.5 / 2 and z = 0.5 gives v = 0.5 / 2.
    expectNear(flat.mapInto2D(flat.intersect({0, -5, 0}, {0.1, -4, 0.1}).first().point, false), {0.75, 0.25});
}

TEST(FlatScreen, MapsBetweenCornersAndScreenCoordinates) {
    const FlatScreen flat(4, 2);
    expectNear(flat.mapInto2D({-2, 0, 1}, false), {0, 0});
    expectNear(flat.mapInto2D({2, 0, -1}, false), {1, 1});
    expectNear(flat.mapInto2D({4, 7, 2}, false), {1.5, -0.5});  // beyond the section, y ignored
    Point<double, 3> out;
    EXPECT_TRUE(flat.mapInto3D({0.5, 0.5}, out, false));
    expectNear(out, {0, 0, 0});
    // The result says whether the coordinates lie on the section, but the point is written in
    // either case: x = -2 + 1.5 * 4 = 4.
    EXPECT_FALSE(flat.mapInto3D({1.5, 0}, out, false));
    expectNear(out, {4, 0, 1});  // x = w
    EXPECT_TRUE(flat.mapInto3D({1.5, 0}, out, true));
}

TEST(FlatScreen, SectionToleranceIsOneMillionth) {
    const FlatScreen flat(2, 2);
    // Exceeds the limits by half the tolerance in x, y and z at once; the three checks below
    // exceed one axis at a time by twice the tolerance.
    EXPECT_TRUE(flat.isOnScreenSection({1 + 5e-7, 5e-7, -1 - 5e-7}));
    EXPECT_FALSE(flat.isOnScreenSection({1 + 2e-6, 0, 0}));
    EXPECT_FALSE(flat.isOnScreenSection({0, 2e-6, 0}));
    EXPECT_FALSE(flat.isOnScreenSection({0, 0, -1 - 2e-6}));
    EXPECT_EQ(flat.getScreenNormal({5, 5, 5}), Point3D(0, -1, 0));
}

TEST(FlatScreen, SamplesRowsAndCalibrationPoints) {
    const FlatScreen flat(2, 2);
    ScreenSampleMap samples;
    // Key {1, 3} is column 1 of row 3, which the first call also produces; the old value must be
    // replaced.
    samples[{1, 3}] = {9, 9, 9};
    // Columns 0 and 4 fall at u = -0.5 and 1.5 and are left out, but the others keep their numbers
    // 1 to 3 and are not counted anew.
    flat.sampleHorizontally(0.5, -0.5, 1.5, 5, 3, samples, false);  // u = -0.5, 0, 0.5, 1, 1.5
    ASSERT_EQ(samples.size(), 3u);
    expectNear(samples.at({1, 3}), {-1, 0, 0});  // overwritten
    expectNear(samples.at({3, 3}), {1, 0, 0});
    flat.sampleHorizontally(0.5, -0.5, 1.5, 5, 3, samples, true);
    EXPECT_EQ(samples.size(), 5u);
    // Both calls use row 0, so a single added sample would raise the count. The second allows
    // extrapolation and still adds nothing, as one column gives no step width.
    flat.sampleHorizontally(1.5, 0, 1, 2, 0, samples, false);  // v off the section
    flat.sampleHorizontally(0.5, 0, 1, 1, 0, samples, true);   // fewer than two columns
    EXPECT_EQ(samples.size(), 5u);

    const std::vector<Point<double, 3>> points = flat.getDefaultCalibrationPoints(3, 2);
    ASSERT_EQ(points.size(), 6u);  // column by column
    expectNear(points[0], {-1, 0, 1});
    expectNear(points[1], {-1, 0, -1});
    expectNear(points[2], {0, 0, 1});
    expectNear(points[5], {1, 0, -1});
}

TEST(FlatScreen, GeneratesTwoTrianglesAndAnEyeInFront) {
    struct EyeCase {
        double width, height, eyeY;
    };
    // The distance is the larger side times a factor that grows with it: 1 for 0.5, 5 for 2 and
    // 4.5, and 10 for 6.
    const EyeCase eyes[] = {{0.5, 0.25, -0.5}, {2, 1, -10}, {1, 4.5, -22.5}, {6, 1, -60}};
    for (const EyeCase& c : eyes) {
        const FlatScreen flat(c.width, c.height);
        Point<double, 3> eye;
        std::vector<int> indices = {7, 7};
        std::vector<Point<double, 3>> vertices, normals;
        flat.generateGeometry(eye, indices, vertices, normals);
        // The second call shows how the outputs differ: indices are replaced, so the preset sevens
        // are gone, while vertices and normals are appended, 4 + 4 = 8. A caller reusing the
        // vectors has to clear those two.
        flat.generateGeometry(eye, indices, vertices, normals);
        EXPECT_EQ(eye, Point3D(0, c.eyeY, 0));
        EXPECT_EQ(indices, (std::vector<int>{0, 2, 1, 1, 2, 3}));
        EXPECT_EQ(vertices.size(), 8u);
        EXPECT_EQ(normals.size(), 8u);
        EXPECT_EQ(vertices[3], Point3D(c.width / 2, 0, -c.height / 2));
        EXPECT_EQ(normals[7], Point3D(0, -1, 0));
    }
}

TEST(FlatScreen, ViewingDataAndBounds) {
    const FlatScreen flat(4, 2);
    EXPECT_EQ(flat.getEyepoint(), Point3D(0, -2, 0));
    EXPECT_EQ(flat.getCenterOfScreenHeading(), Point3D(0, 1, 0));
    EXPECT_DOUBLE_EQ(flat.getMaxAngleFromHeading(), std::atan2(std::sqrt(20.0), 2.0));
    EXPECT_TRUE(flat.isPlanar());
    EXPECT_TRUE(flat.hasParameterization());
    Point<double, 3> min, max;
    flat.getBounds(&min, &max);
    // The plane has no depth, so both y values are 0; x and z reach half the width and height.
    EXPECT_EQ(min, Point3D(-2, 0, -1));
    EXPECT_EQ(max, Point3D(2, 0, 1));
}

TEST(FlatScreen, TakesItsSizeFromAConfiguration) {
    ScreenTest::FakeConfig config;
    config.width = 3;
    config.height = 1.5;
    FlatScreen flat(&config);
    EXPECT_EQ(flat.getWidth(), 3);
    config.width = 5;
    // The screen keeps the size it has read, so a changed configuration takes effect through this
    // call.
    flat.updateGeometry(&config);
    Point<double, 3> out;
    flat.mapInto3D({1, 0}, out, true);
    EXPECT_EQ(out, Point3D(2.5, 0, 0.75));  // corners follow the new size
}
