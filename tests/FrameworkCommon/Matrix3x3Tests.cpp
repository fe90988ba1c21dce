#include "Common/Matrix3x3.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using Common::Matrix3x3;

TEST(Matrix3x3, InversionPivotsOnTheLargestRowAndUndoesTheSwapsOnTheColumns) {
    Matrix3x3 out{};
    // The largest entry of the first column is in the last row: two swaps to undo.
    const Matrix3x3 m{{{1, 2, 0}, {0, 1, 3}, {4, 0, 1}}};
    ASSERT_TRUE(Common::invertMatrix3x3(m, out));
    const Matrix3x3 product = Common::multiply(m, out);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(product[r][c], r == c ? 1.0 : 0.0, 1e-14) << r << "," << c;
}

TEST(Matrix3x3, InversionStopsAtTheFirstSmallPivotLeavingTheOutputPartlyReduced) {
    Matrix3x3 out{};
    // The first column reduces; the second pivot is 1e-7 and stops it.
    EXPECT_FALSE(Common::invertMatrix3x3({{{2, 0, 0}, {0, 1e-7, 0}, {0, 0, 1}}}, out));
    EXPECT_EQ(out[0][0], 0.5);
    EXPECT_EQ(out[1][1], 1e-7);
    EXPECT_FALSE(Common::invertMatrix3x3({{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, out));
    // A pivot of exactly 1e-6 is accepted.
    EXPECT_TRUE(Common::invertMatrix3x3({{{1e-6, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, out));
    EXPECT_NEAR(out[0][0], 1e6, 1e-6);
}

TEST(Matrix3x3, Normalize3DividesByTheLengthAndKeepsTheZeroVector) {
    const Point<double, 3> unit = Common::normalize3({3, 0, -4});
    EXPECT_DOUBLE_EQ(unit.x, 0.6);
    EXPECT_DOUBLE_EQ(unit.y, 0.0);
    EXPECT_DOUBLE_EQ(unit.z, -0.8);
    const Point<double, 3> zero = Common::normalize3({0, -0.0, 0});
    EXPECT_EQ(zero.x, 0.0);
    EXPECT_TRUE(std::signbit(zero.y));
    EXPECT_EQ(zero.z, 0.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Point<double, 3> withNan = Common::normalize3({nan, 0, 0});
    EXPECT_TRUE(std::isnan(withNan.x));
    EXPECT_TRUE(std::isnan(withNan.y));
    EXPECT_TRUE(std::isnan(withNan.z));
}
