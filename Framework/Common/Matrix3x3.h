#pragma once

#include "Common/Point.h"
#include <array>

// 3 x 3 matrices of doubles, stored row by row, multiplying column vectors, and the vector
// helpers that go with them.
namespace Common {

using Matrix3x3 = std::array<std::array<double, 3>, 3>;

/// The product left x right.
inline Matrix3x3 multiply(const Matrix3x3& left, const Matrix3x3& right) {
    Matrix3x3 result{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result[r][c] = left[r][0] * right[0][c] + left[r][1] * right[1][c] + left[r][2] * right[2][c];
    return result;
}

/// The matrix applied to the column vector p.
inline Point<double, 3> multiply(const Matrix3x3& m, const Point<double, 3>& p) {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
}

/// Copies the input to the output and inverts it there by Gauss-Jordan elimination with row
/// pivoting; false as soon as a pivot is below 1e-6 in magnitude (the output is then left
/// partly reduced).
bool invertMatrix3x3(const Matrix3x3& input, Matrix3x3& output);

/// The vector divided by its length; the zero vector is answered unchanged (a NaN component
/// makes every component NaN).
Point<double, 3> normalize3(const Point<double, 3>& v);

}  // namespace Common
