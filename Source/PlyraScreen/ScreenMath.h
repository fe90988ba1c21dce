#pragma once

#include "Common/Point.h"

namespace PlyraScreen {

// Small geometric helpers shared by the screen classes (not part of the library's interface).
namespace ScreenMath {

constexpr double kTwoPi = 6.283185307179586;

/// -1, 0 or +1.
inline int sign(double value) {
    return value > 0.0 ? 1 : (value < 0.0 ? -1 : 0);
}

/// w / |w|; the zero vector stays the zero vector.
inline Point<double, 3> unit(const Point<double, 3>& w) {
    const double length = w.length();
    return length == 0.0 ? w : w / length;
}

inline double squaredLength(const Point<double, 3>& w) {
    return w.dot(w);
}

/// The factor that places a screen's suggested eye in front of it: -1 for screens smaller
/// than 1, -5 below 5, -10 beyond.
inline double eyeDistanceFactor(double size) {
    return size < 1.0 ? -1.0 : (size < 5.0 ? -5.0 : -10.0);
}

}  // namespace ScreenMath

}  // namespace PlyraScreen
