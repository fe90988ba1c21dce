/*
 * Compares viewport rotation, frustum projection and the planar model's mapping with values worked
 * out by hand. Directions use x for right, y for forward and z for up, while picture fractions and
 * pixels count down from the top edge. Output points in several tests start with values such as -7
 * or -1, which no successful call there would produce, so a refused call can be seen to have
 * written nothing.
 */
#include "PlyraControl/channels/ProjectionModel.h"
#include "PlyraControl/channels/Viewport.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

constexpr double kDegree = 0.017453292519943295;

void expectNear(const Point<double, 3>& a, const Point<double, 3>& b, double tolerance = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Local +y is the viewing direction, so its rotated image is where the viewport looks.
Point<double, 3> axisOf(const Viewport& viewport) {
    return Common::multiply(viewport.getRotation(), Point<double, 3>{0, 1, 0});
}

// The four angles are left, right, top and bottom: 60 degrees wide and 40 high, with the top
// passed before the bottom.
Frustum symmetric(int width = 1920, int height = 1200, Point<double, 3> orientation = {0, 0, 0}) {
    return Frustum({0, 0, 0}, orientation, -30 * kDegree, 30 * kDegree, 20 * kDegree, -20 * kDegree, width, height);
}

}  // namespace

TEST(Viewport, DefaultMapsTheLocalFrameOntoTheWorld) {
    const Viewport viewport;
    const Matrix3x3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    EXPECT_EQ(viewport.getRotation(), identity);
    EXPECT_EQ(viewport.getInverseRotation(), identity);
    EXPECT_EQ(viewport.getWidth(), 1);
    EXPECT_EQ(viewport.getHeight(), 1);
}

TEST(Viewport, YawTurnsRightPitchLiftsRollTurnsAboutTheAxis) {
    expectNear(axisOf(Viewport({0, 0, 0}, {90 * kDegree, 0, 0}, 0, 0, 0, 0, 1, 1)), {1, 0, 0});
    expectNear(axisOf(Viewport({0, 0, 0}, {0, 90 * kDegree, 0}, 0, 0, 0, 0, 1, 1)), {0, 0, 1});
    const Viewport rolled({0, 0, 0}, {0, 0, 90 * kDegree}, 0, 0, 0, 0, 1, 1);
    expectNear(axisOf(rolled), {0, 1, 0});
    // A positive roll lowers the right-hand side: local +x ends up pointing straight down.
    expectNear(Common::multiply(rolled.getRotation(), Point<double, 3>{1, 0, 0}), {0, 0, -1});
    // The inverse undoes the rotation.
    const Viewport any({0, 0, 0}, {0.3, -0.7, 1.1}, 0, 0, 0, 0, 1, 1);
    const Point<double, 3> p{0.2, -3, 5};
    expectNear(Common::multiply(any.getInverseRotation(), Common::multiply(any.getRotation(), p)), p);
}

TEST(Viewport, EqualityComparesValuesNotMatrices) {
    const Viewport a({1, 2, 3}, {0.1, 0.2, 0.3}, -0.5, 0.5, 0.4, -0.4, 800, 600);
    Viewport b = a;
    b.m_rotation[0][0] = 42;  // a matrix that differs is not compared
    EXPECT_TRUE(a == b);
    Viewport c = a;
    c.m_height = 601;
    EXPECT_FALSE(a == c);
    Viewport d = a;
    d.m_position.z = std::nan("");
    // NaN never equals itself, so a viewport with a NaN coordinate is unequal even to itself.
    EXPECT_FALSE(d == d);
    EXPECT_FALSE(arePointsEqual({0, 0, NAN}, {0, 0, NAN}));
}

TEST(Frustum, ProjectsIntoPictureFractions) {
    const Frustum frustum = symmetric();
    Point<double, 2> n{-7, -7};
    ASSERT_TRUE(frustum.projectPoint({0, 10, 0}, n));
    EXPECT_NEAR(n.x, 0.5, 1e-12);
    EXPECT_NEAR(n.y, 0.5, 1e-12);
    // This is the upper right corner: x is (tan 30 + tan 30) / (2 tan 30) = 1, and y is 0 because
    // fractions start at the top.
    ASSERT_TRUE(frustum.projectPoint({std::tan(30 * kDegree), 1, std::tan(20 * kDegree)}, n));
    EXPECT_NEAR(n.x, 1, 1e-12);
    EXPECT_NEAR(n.y, 0, 1e-12);
    Point<double, 2> untouched{-7, -7};
    EXPECT_FALSE(frustum.projectPoint({0, -1, 0}, untouched));
    EXPECT_EQ(untouched, (Point<double, 2>{-7, -7}));

    // Containment allows 1e-6 beyond the edges.
    const double tanWidth = 2 * std::tan(30 * kDegree);
    // At depth 1, fraction 0 is the left edge at -tan 30 and fraction 1 the right edge. The two
    // calls below overshoot by 5e-7 and 1e-5, on either side of the tolerance.
    auto atFraction = [&](double fx) { return Point<double, 3>{-std::tan(30 * kDegree) + fx * tanWidth, 1, 0}; };
    EXPECT_TRUE(frustum.contains(atFraction(1.0000005)));
    EXPECT_FALSE(frustum.contains(atFraction(1.00001)));
    EXPECT_FALSE(Frustum().contains({0, 1, 0}));
    Point<double, 2> nonFinite;
    // Success only rules out points such as the one behind the viewer above; the fractions of a
    // default frustum still have to be checked for being finite.
    ASSERT_TRUE(Frustum().projectPoint({0, 1, 0}, nonFinite));
    EXPECT_FALSE(std::isfinite(nonFinite.x));
}

TEST(Frustum, PixelsBecomeDirections) {
    const Frustum frustum = symmetric(1920, 1200, {90 * kDegree, 0, 0});
    expectNear(frustum.pixelToDirection(960, 600), {1, 0, 0});
    const Point<double, 3> corner = frustum.pixelToDirection(0, 0);
    // Yaw 90 turns forward to +x and left to +y, so the top left pixel gains +tan 30 in y. The
    // forward part stays 1: the direction is not normalised.
    expectNear(corner, {1, std::tan(30 * kDegree), std::tan(20 * kDegree)});
    Frustum copy;
    copy = frustum;
    EXPECT_EQ(copy.getTanWidth(), frustum.getTanWidth());
    // The tangent height runs from top to bottom, hence its negative sign.
    EXPECT_LT(copy.getTanHeight(), 0);
}

TEST(Frustum, InversionRefusesNearlySingularMatrices) {
    Matrix3x3 out;
    EXPECT_FALSE(invertMatrix3x3({{{5e-7, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, out));
    ASSERT_TRUE(invertMatrix3x3({{{0, 2, 0}, {4, 0, 0}, {0, 0, 8}}}, out));  // needs a row swap
    // The input maps (x, y, z) to (2y, 4x, 8z), so the inverse has 1/4 and 1/2 off the diagonal
    // and 1/8 at the end.
    const Matrix3x3 expected{{{0, 0.25, 0}, {0.5, 0, 0}, {0, 0, 0.125}}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out[r][c], expected[r][c], 1e-15);
}

TEST(PlanarProjectionModel, MapsBetweenChannelAndWorld) {
    PlanarProjectionModel model(symmetric(1920, 1200));
    Point<double, 3> heading;
    ASSERT_TRUE(model.mapChannelToHeading({960, 600}, heading));
    expectNear(heading, {0, 1, 0});
    ASSERT_TRUE(model.mapChannelToHeading({0, 0}, heading));
    expectNear(heading, {-std::tan(30 * kDegree), 1, std::tan(20 * kDegree)});
    // This direction has no bounds check: pixels outside the picture still give a heading.
    EXPECT_TRUE(model.mapChannelToHeading({-100, -100}, heading));

    Point<int, 2> channel{-1, -1};
    ASSERT_TRUE(model.mapGlobalToChannel({0, 5, 0}, channel));
    EXPECT_EQ(channel, (Point<int, 2>{960, 600}));
    ASSERT_TRUE(model.mapGlobalToChannel({std::tan(30 * kDegree), 1, 0}, channel));
    // The right edge itself is accepted and gives 1920, one past the last column index 1919.
    EXPECT_EQ(channel, (Point<int, 2>{1920, 600}));
    Point<int, 2> untouched{-1, -1};
    EXPECT_FALSE(model.mapGlobalToChannel({0, -5, 0}, untouched));
    // A factor of 1.03 gives the fraction (1 + 1.03) / 2 = 1.015, beyond the edge tolerance, so
    // the point is refused.
    EXPECT_FALSE(model.mapGlobalToChannel({std::tan(30 * kDegree) * 1.03, 1, 0}, untouched));
    EXPECT_EQ(untouched, (Point<int, 2>{-1, -1}));
    EXPECT_EQ(model.getProjectionMapScript(), L"");
    EXPECT_EQ(model.getProjectionMapFilename(), L"");
    EXPECT_EQ(model.getViewport().getWidth(), 1920);
}
