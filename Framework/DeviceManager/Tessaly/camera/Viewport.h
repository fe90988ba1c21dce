#pragma once

#include "DeviceManager/Tessaly/Export.h"
#include "DeviceManager/Tessaly/camera/TessalyCamera.h"
#include "DeviceManager/Tessaly/device/OutputNames.h"
#include "Devices/PointOfView.h"
#include "Common/Point.h"
#include <array>

// The mathematics between a media-server camera and the program's views: a planar viewport
// (x0, x1, y0, y1 at the camera's depth) read from and written to the camera, and a point of
// view turned into camera parameters. Stateless but for the process-wide counter of the debug
// lines, which any thread may advance.
namespace Halvane::Tessaly {

/// 4 x 4 matrices of doubles, row by row, multiplying column vectors.
using Matrix4x4 = std::array<std::array<double, 4>, 4>;

/// The right-handed rotation by `angle` degrees about the axis, which is normalised first
/// (a zero axis stays zero).
Matrix4x4 rotationAboutAxis(Degrees angle, const Point<double, 3>& axis);
Matrix4x4 multiply(const Matrix4x4& left, const Matrix4x4& right);

/// Reads the camera's "Z Roll", "FOV", "Aspect", depth and offsets into the output's viewport;
/// false, the viewport untouched, for a roll that is not a multiple of 90 degrees once
/// truncated.
bool cameraToPlanarViewport(const OutputDimensions& output, const TessalyDmxTag& camera, double viewport[4]);
/// Writes "Aspect", "FOV", "X Offset" and "Y Offset" for the viewport; false, nothing written,
/// when "Aspect" is 0.0 or the roll is refused as above.
bool planarViewportToCamera(const OutputDimensions& output, const TessalyDmxTag& camera, const double viewport[4]);

/// The camera's roll about its viewing direction under the scene matrix `m`, 0 to 2 pi.
Radians evalRoll(const Point<double, 3>& viewpoint, const Point<double, 3>& target, const Matrix4x4& m);
/// The pose of a point of view (position, yaw/pitch/roll and four edge angles, degrees) under
/// the tessalyPoses settings, read at each call; its values are not pixel-oriented.
TessalyPose poseFromPointOfView(double cameraAspectRatio, double nearPlane, Point<double, 3> position,
                                Point<double, 3> orientation, std::array<double, 4> fieldAngles);

/// Places the camera at the point of view; true when every parameter was written.
TESSALY_EXPORT bool applyPointOfViewToCamera(TessalyCamera& camera, const PointOfView& pointOfView);

}  // namespace Halvane::Tessaly
