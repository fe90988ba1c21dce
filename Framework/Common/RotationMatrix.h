#pragma once

#include "Common/Point.h"
#include <array>
#include <cmath>

// 3 x 3 matrices of doubles, stored row by row, multiplying column vectors.
namespace Common {

using Matrix3x3 = std::array<std::array<double, 3>, 3>;

/// The right-handed rotation by `angle` radians about the axis (a, b, c) (Rodrigues' formula).
/// The axis is used as given: callers pass a unit vector.
inline Matrix3x3 rotationMatrixAboutAxis(double angle, double a, double b, double c) {
    const double co = std::cos(angle);
    const double si = std::sin(angle);
    const double t = 1.0 - co;
    return {{{a * a * t + co, a * b * t - si * c, a * c * t + si * b},
             {a * b * t + si * c, b * b * t + co, b * c * t - si * a},
             {a * c * t - si * b, b * c * t + si * a, c * c * t + co}}};
}

inline Matrix3x3 rotationMatrixAboutAxis(double angle, const Point<double, 3>& axis) {
    return rotationMatrixAboutAxis(angle, axis.x, axis.y, axis.z);
}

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

}  // namespace Common

using Common::rotationMatrixAboutAxis;
