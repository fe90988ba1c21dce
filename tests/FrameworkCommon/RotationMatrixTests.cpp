/*
 * Turns points with matrices built from an angle in radians and an axis, and compares each
 * coordinate with a result worked out by hand. The cases pin the direction of turn, the product of
 * two matrices and the handling of an axis that is not of unit length.
 */
#include "Common/RotationMatrix.h"

#include <gtest/gtest.h>
#include <cmath>

using Common::Matrix3x3;
using Common::multiply;

namespace {
constexpr double kHalfPi = 1.5707963267948966;

// A tolerance is needed because kHalfPi is rounded, so its computed cosine is tiny but not exactly
// 0.
void expectNear(const Point3D& actual, const Point3D& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}
}  // namespace

TEST(RotationMatrix, TurnsRightHandedAboutTheAxis) {
    struct Case {
        double angle;
        Point3D axis, input, output;
    };
    const Case cases[] = {
        {kHalfPi, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},       {kHalfPi, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {kHalfPi, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},       {-kHalfPi, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {2 * kHalfPi, {0, 0, 1}, {1, 2, 3}, {-1, -2, 3}}, {0.7, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}},  // the axis stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        expectNear(multiply(rotationMatrixAboutAxis(c.angle, c.axis), c.input), c.output);
    }
}

TEST(RotationMatrix, AboutADiagonalAxisAndInProducts) {
    const double a = 1 / std::sqrt(3.0);
    // A third of a turn about (1, 1, 1) cycles the coordinate axes.
    expectNear(multiply(rotationMatrixAboutAxis(2 * kHalfPi * 2 / 3, a, a, a), Point3D(1, 0, 0)), {0, 1, 0});
    const Matrix3x3 quarter = rotationMatrixAboutAxis(kHalfPi, 0, 0, 1);
    expectNear(multiply(multiply(quarter, quarter), Point3D(1, 0, 0)), {-1, 0, 0});
    // The axis is taken as given, not normalised: a doubled axis scales the cosine part.
    const Matrix3x3 doubled = rotationMatrixAboutAxis(kHalfPi, 0, 0, 2);
    // The cosine of a quarter turn is about 0, so this entry, cos + (1 - cos) * z * z, comes to 2
    // * 2 = 4; a unit axis gives 1.
    EXPECT_NEAR(doubled[2][2], 4.0, 1e-12);
}
