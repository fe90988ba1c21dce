#pragma once

#include "Common/Matrix3x3.h"
#include "Common/Point.h"
#include <cmath>

// Rotation matrices (3 x 3, row by row, multiplying column vectors).
namespace Common {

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

}  // namespace Common

using Common::rotationMatrixAboutAxis;
