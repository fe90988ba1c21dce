#pragma once

#include "PlyraControl/blacklevel/BlackLevelBlender.h"

// The colour arithmetic of the black-level computation: every file that forms levels forms
// them with these, so that their roundings agree.
namespace BlackLevelBlending::LevelArithmetic {

using Level = Pixel<65, 1>;

inline Level grey(float v) {
    return {v, v, v};
}

inline Level plus(const Level& a, const Level& b) {
    return {a.red + b.red, a.green + b.green, a.blue + b.blue};
}

/// A float channel times a double factor, formed in double and rounded to float.
inline Level times(const Level& p, double factor) {
    return {float(double(p.red) * factor), float(double(p.green) * factor), float(double(p.blue) * factor)};
}

inline float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace BlackLevelBlending::LevelArithmetic
