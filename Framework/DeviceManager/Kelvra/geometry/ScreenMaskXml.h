#pragma once

#include "DeviceManager/Kelvra/Export.h"
#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace LibClientApi {
class CScreenFileSetup;
}

// The projector's stored screen mask as the framework's mask XML: the four corners and the four
// edge offsets of a screen file's set-up become one curve per edge (a quadratic through the
// edge's corners and its middle point), written clockwise from the top left. No state; safe
// from any thread.
namespace Halvane::KelvraDevice {

/// A point of the mask, in projector pixels.
struct MaskPoint {
    double x = 0;
    double y = 0;
    bool operator==(const MaskPoint& other) const { return x == other.x && y == other.y; }
};

/// A mask edge: its points in order.
using MaskCurve = std::vector<MaskPoint>;

/// The eight points of a mask. The right and bottom corners lie one pixel beyond the set-up's
/// inclusive corners; each middle point is the midpoint of its edge's corners, moved across the
/// edge by the edge's offset.
struct ScreenMask {
    MaskPoint topLeft, topMiddle, topRight, bottomLeft, bottomRight, bottomMiddle, leftMiddle, rightMiddle;
};

/// The mask of a set-up.
KELVRADEVICE_EXPORT void CScreenFileSetupToScreenMask(const LibClientApi::CScreenFileSetup& setup, ScreenMask& mask);

/// The coefficients (a, b, c) of y = a·x² + b·x + c through the three points; false, and
/// `coefficients` untouched, when no such curve exists: two points share their x, or the matrix
/// of the x values has a determinant below 1e-10 in size.
KELVRADEVICE_EXPORT bool fitQuadratic(const MaskPoint& p1, const MaskPoint& p2, const MaskPoint& p3,
                                      std::array<double, 3>& coefficients);

/// The edge from `start` through `middle` to `end`: with x as the parameter (else y, the curve
/// then being x over y), 20 points sampled evenly on the quadratic through the three, the last
/// at `end`; the first and last points are `start` and `end` themselves. A straight edge (the three share their parameter or their other coordinate), and
/// one that has no quadratic (two share the parameter, the third does not), is the three points.
KELVRADEVICE_EXPORT MaskCurve augmentQuadraticCurve(MaskPoint start, MaskPoint middle, MaskPoint end,
                                                    bool xIsParameter);

/// Writes `curve` as the Curve element `name`: one line "t x y" per point but the last, t the
/// point's place j / (m − 1) on a curve of m points, numbers as a stream of the C locale writes
/// them by default (six significant digits).
KELVRADEVICE_EXPORT void serializeMaskCurve(MaskCurve curve, std::ostream& out, const std::string& name);

/// The mask XML: "<Mask>\n", the curves "top", "right", "bottom" (reversed) and "left"
/// (reversed), "</Mask>\n".
KELVRADEVICE_EXPORT std::string serializeMask(MaskCurve top, MaskCurve left, MaskCurve bottom, MaskCurve right);

/// The mask XML of a set-up: the whole conversion.
KELVRADEVICE_EXPORT std::string getStoredMaskXml(const LibClientApi::CScreenFileSetup& setup);

}  // namespace Halvane::KelvraDevice
