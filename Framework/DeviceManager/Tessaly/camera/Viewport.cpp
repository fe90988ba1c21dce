/*
 * Converts between camera parameters and two other descriptions of a view: a flat rectangle in the
 * target plane, and a tracked point of view with position, angles and field edges. The planar
 * conversions read the camera live, take its depth from viewpoint to target, and accept
 * quarter-turn rolls only. The point-of-view path builds one matrix from settings and pose,
 * derives viewpoint, target and roll from it, adds the lens values and sends the result to the
 * camera. Matrices act on column vectors, so in a product the rightmost factor applies first.
 */
#include "DeviceManager/Tessaly/camera/Viewport.h"

#include "DeviceManager/Tessaly/plugin/TessalyLoggers.h"
#include "DeviceManager/Tessaly/plugin/TessalySettings.h"
#include "Common/Matrix3x3.h"
#include "Common/Numbers.h"
#include <atomic>
#include <cmath>
#include <optional>
#include <string>

namespace Halvane::Tessaly {

namespace {

constexpr double kPi = 3.14159265358979323846;

using Vector3 = Point<double, 3>;

Matrix4x4 identity4() {
    // Zeroed by the braces; only the diagonal is set afterwards.
    Matrix4x4 m{};
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1.0;
    return m;
}

Matrix4x4 translation(const Vector3& p) {
    Matrix4x4 m = identity4();
    // The offset sits in the last column, where apply adds it.
    m[0][3] = p.x;
    m[1][3] = p.y;
    m[2][3] = p.z;
    return m;
}

// Treats p as a point, so the translation column counts in full. The bottom row is not read: it
// stays 0, 0, 0, 1 in products of the matrices built here.
Vector3 apply(const Matrix4x4& m, const Vector3& p) {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

const Vector3 kXAxis{1, 0, 0};
const Vector3 kYAxis{0, 1, 0};
const Vector3 kZAxis{0, 0, 1};

// The roll truncated to whole degrees, 0 to 359; none unless it is a multiple of 90.
std::optional<int> classifiedRoll(const TessalyCamera& camera) {
    // The cast drops the fraction and % keeps the sign, hence the correction below: -90.5 becomes
    // -90, then 270. 450 becomes 90, while 45 gives none.
    int r = static_cast<int>(camera.zRoll()) % 360;
    if (r < 0)
        r += 360;
    if (r % 90 != 0)
        return std::nullopt;
    return r;
}

// Positive when the target has the larger z. Both planar conversions measure the field of view
// over this distance.
double depthOf(const TessalyCamera& camera) {
    const double zTarget = camera.zTarget();
    return zTarget - camera.zViewpoint();
}

std::string number(double value) {
    return Common::numberToString(value);
}

std::string vectorText(const Vector3& v) {
    return "(" + number(v.x) + "," + number(v.y) + "," + number(v.z) + ")";
}

std::string matrixText(const Matrix4x4& m) {
    std::string text = "{";
    for (const auto& row : m) {
        text += "{";
        for (double value : row)
            text += number(value) + ",";
        text += "},\n";
    }
    return text + "}";
}

// Shared by all threads, so each logged pose gets its own number. It advances only while debug
// logging is on.
std::atomic<unsigned long long>& poseLineCounter() {
    static std::atomic<unsigned long long> counter{0};
    return counter;
}

}  // namespace

Matrix4x4 rotationAboutAxis(Degrees angle, const Point<double, 3>& axis) {
    // The rotation formula below holds for a unit axis only; normalising lets callers pass other
    // lengths.
    const Vector3 u = Common::normalize3(axis);
    const double radians = angle * (kPi / 180.0);
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double t = 1.0 - c;
    const double x = u.x, y = u.y, z = u.z;
    // A positive angle about z turns x towards y: at 90 degrees (1, 0, 0) becomes (0, 1, 0).
    return {{{x * x * t + c, x * y * t - z * s, x * z * t + y * s, 0},
             {x * y * t + z * s, y * y * t + c, y * z * t - x * s, 0},
             {x * z * t - y * s, y * z * t + x * s, z * z * t + c, 0},
             {0, 0, 0, 1}}};
}

Matrix4x4 multiply(const Matrix4x4& left, const Matrix4x4& right) {
    // Must start at zero, because the loop accumulates into it.
    Matrix4x4 result{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                result[r][c] += left[r][k] * right[k][c];
    return result;
}

bool cameraToPlanarViewport(const OutputDimensions& output, const TessalyDmxTag& cameraTag, double viewport[4]) {
    const TessalyCamera camera(cameraTag);
    const double fov = camera.fovAngle();
    const double d = depthOf(camera);
    // Width seen at depth d: twice the tangent of half the angle, times d. The constant converts
    // degrees to radians. A field of 90 at depth 500 gives about 1000.
    const double h = std::tan(fov * 0.017453292 * 0.5) * 2.0 * d;
    const double aspect = camera.aspectMod();
    // The camera's aspect is a factor on the output's own ratio: 1920 x 1080 with factor 1 gives
    // 1.778, so a width of 1000 has a height of 562.5. Without a factor the camera's own ratio is
    // used.
    const double ar = aspect != 0.0 ? double(output.width) * aspect / double(output.height) : camera.aspectRatio();
    const double v = h / ar;
    const std::optional<int> roll = classifiedRoll(camera);
    // The array is still untouched here, so a refused roll leaves the caller's values as they
    // were.
    if (!roll)
        return false;
    const bool turned = *roll == 90 || *roll == 270;
    const double ex = turned ? v / 2.0 : h / 2.0;
    const double ey = turned ? h / 2.0 : v / 2.0;
    const double xo = camera.xOffset();
    const double yo = camera.yOffset();
    switch (*roll) {
    // The order is x from, x to, y from, y to. With half sizes 500 and 281.25 and offsets 100 and
    // 50 this gives -600, 400, -231.25, 331.25: x moves against its offset, y with it.
    case 0: viewport[0] = -xo - ex, viewport[1] = ex - xo, viewport[2] = yo - ey, viewport[3] = ey + yo; break;
    case 90: viewport[0] = -yo - ey, viewport[1] = ey - yo, viewport[2] = -xo - ex, viewport[3] = ex - xo; break;
    case 180: viewport[0] = xo - ex, viewport[1] = ex + xo, viewport[2] = -yo - ey, viewport[3] = ey - yo; break;
    default:  // 270
        viewport[0] = yo - ey, viewport[1] = ey + yo, viewport[2] = xo - ex, viewport[3] = ex + xo;
        break;
    }
    return true;
}

bool planarViewportToCamera(const OutputDimensions& output, const TessalyDmxTag& cameraTag, const double viewport[4]) {
    TessalyCamera camera(cameraTag);
    // A zero aspect, which a failed read also gives, is refused before anything is written.
    if (camera.aspectMod() == 0.0)
        return false;
    const std::optional<int> roll = classifiedRoll(camera);
    if (!roll)
        return false;
    const double x0 = viewport[0], x1 = viewport[1], y0 = viewport[2], y1 = viewport[3];
    const double dx = x1 - x0, dy = y1 - y0;
    const bool turned = *roll == 90 || *roll == 270;
    const double a = turned ? dy : dx;
    const double b = turned ? dx : dy;
    // The rectangle's ratio relative to the output's, so a rectangle shaped like the output gives
    // 1. At roll 0, 1000 x 562.5 on 1920 x 1080 is such a case.
    const double aspect = (a / b) / (double(output.width) / double(output.height));
    const double d = depthOf(camera);
    // Solves the width formula for the angle: at roll 0, width 1000 at depth 500 gives 2 x
    // atan(1), or 90 degrees.
    const double fov = 2.0 * std::atan(a / (2.0 * d)) * 57.2957795131;
    const double cx = (x1 + x0) * 0.5, cy = (y1 + y0) * 0.5;
    double xOffset = 0, yOffset = 0;
    // The rectangle's centre gives the offsets by solving cameraToPlanarViewport's cases. At roll
    // 0 the centre (-100, 50) gives 100 and 50; at 90 the centre is (-yo, -xo), so the two swap
    // and change sign.
    switch (*roll) {
    case 0: xOffset = -cx, yOffset = cy; break;
    case 90: xOffset = -cy, yOffset = -cx; break;
    case 180: xOffset = cx, yOffset = -cy; break;
    default: xOffset = cy, yOffset = cx; break;  // 270
    }
    camera.aspectMod(aspect);
    camera.fovAngle(fov);
    camera.xOffset(xOffset);
    camera.yOffset(yOffset);
    return true;
}

Radians evalRoll(const Point<double, 3>& viewpoint, const Point<double, 3>& target, const Matrix4x4& m) {
    const Vector3 dir = Common::normalize3({target.x - viewpoint.x, target.y - viewpoint.y, target.z - viewpoint.z});
    // Cross product of the view direction with the y axis: a level vector to the side. It vanishes
    // for a vertical view, so the caller must keep target and viewpoint apart in x or z.
    const Vector3 right = Common::normalize3({-dir.z, 0.0, dir.x});
    const Common::Matrix3x3 a{{{m[0][0], m[0][1], m[0][2]}, {m[1][0], m[1][1], m[1][2]}, {m[2][0], m[2][1], m[2][2]}}};
    Common::Matrix3x3 inverse{};
    Common::invertMatrix3x3(a, inverse);  // a rotation times a scale: invertible but for s = 0
    // Brings the level vector into the camera's own frame, where y is the view direction and the
    // roll shows in the x-z plane. The scale left in the inverse changes only the length, which
    // atan2 ignores.
    const Vector3 v = Common::multiply(inverse, right);
    // Adding pi and wrapping gives 0 up to, but not including, 2 pi. For an unrotated camera
    // looking along +z, v points along -x, atan2 gives pi, and the sum of 2 pi wraps to a roll of
    // 0.
    const Radians roll = std::fmod(std::atan2(v.z, v.x) + kPi, 2.0 * kPi);
    if (TessalyLoggers::viewport->isTraceEnabled()) {
        LOG4CXX_TRACE(TessalyLoggers::viewport, "evalRoll -> viewMatrix = \n" << matrixText(m));
        LOG4CXX_TRACE(TessalyLoggers::viewport, "evalRoll -> view = " << vectorText(viewpoint));
        LOG4CXX_TRACE(TessalyLoggers::viewport, "evalRoll -> target = " << vectorText(target));
        LOG4CXX_TRACE(TessalyLoggers::viewport, "evalRoll -> dir = " << vectorText(dir));
        LOG4CXX_TRACE(TessalyLoggers::viewport, "evalRoll -> right = " << vectorText(right));
        LOG4CXX_TRACE(TessalyLoggers::viewport, "evalRoll -> v2 = " << vectorText(v));
        LOG4CXX_TRACE(TessalyLoggers::viewport,
                      "evalRoll -> roll (option 1) = " << number(std::atan2(v.x, v.z) * (180.0 / kPi)));
        LOG4CXX_TRACE(TessalyLoggers::viewport,
                      "evalRoll -> roll (option 2) = " << number(std::atan2(v.z, v.x) * (180.0 / kPi)));
    }
    return roll;
}

TessalyPose poseFromPointOfView(double cameraAspectRatio, double nearPlane, Point<double, 3> position,
                                Point<double, 3> orientation, std::array<double, 4> fieldAngles) {
    using namespace TessalySettings;
    // The translation from the settings is added in the tracking frame, before scaling and axis
    // change, so it is in the units of the position.
    const Vector3 p{position.x + tessalyPosesTranslationX(), position.y + tessalyPosesTranslationY(),
                    position.z + tessalyPosesTranslationZ()};
    // Read from the right: roll about y, pitch about x, negated yaw about z, then the move to p.
    // The orientation's x, y and z are yaw, pitch and roll.
    const Matrix4x4 c = multiply(multiply(multiply(translation(p), rotationAboutAxis(-orientation.x, kZAxis)),
                                          rotationAboutAxis(orientation.y, kXAxis)),
                                 rotationAboutAxis(orientation.z, kYAxis));
    const double s = tessalyPosesScale();
    Matrix4x4 scale = identity4();
    scale[0][0] = s;
    scale[1][1] = s;
    // The negative z scale and the 90 degree turn about x together swap y and z. With zero
    // settings angles and scale 100, (1, 2, 3) becomes (100, 300, 200).
    scale[2][2] = -s;
    const Matrix4x4 w = multiply(multiply(multiply(multiply(rotationAboutAxis(90.0, kXAxis), scale),
                                                   rotationAboutAxis(-tessalyPosesYawDegrees(), kZAxis)),
                                          rotationAboutAxis(tessalyPosesPitchDegrees(), kXAxis)),
                                 rotationAboutAxis(tessalyPosesRollDegrees(), kYAxis));
    const Matrix4x4 m = multiply(w, c);
    // w alone suffices: c carries the origin to p, so this equals m applied to the origin.
    const Vector3 viewpoint = apply(w, p);
    // Forward is +y in the tracking frame, so the target lies the set distance along y, then goes
    // through the same matrix as the camera.
    Vector3 target = apply(m, {0.0, tessalyPosesTargetDistance(), 0.0});
    const double nudge = tessalyPosesGimbleNudge();
    // A target almost straight above or below the viewpoint would leave evalRoll no level side
    // vector. Shifting z gives the direction a horizontal part, so this must come before the roll
    // is computed.
    if (std::fabs(target.x - viewpoint.x) <= nudge && std::fabs(target.z - viewpoint.z) <= nudge)
        target.z = viewpoint.z - nudge;
    const Degrees roll = evalRoll(viewpoint, target, m) * (180.0 / kPi);

    double t[4];
    // Edges of the view at distance 1, in the order left, right, top, bottom.
    for (int i = 0; i < 4; ++i)
        t[i] = std::tan(fieldAngles[i] * kPi / 180.0);
    const double width = t[1] - t[0];
    const double height = t[2] - t[3];
    // The angle of a centred view of the same width. Edges at -45 and 45 give width 2 and 90
    // degrees; -30 and 45 give width 1.577 and about 76.5. The offsets below carry the lack of
    // symmetry.
    const Degrees fov = 2.0 * std::atan(width * 0.5) * (180.0 / kPi);
    const double aspect = (width / height) / cameraAspectRatio;
    // Equals -2.5 x width x nearPlane. Width and height then cancel in both offsets, leaving -2.5
    // x nearPlane x the sum of the two opposite edges. Edges -0.577 and 1 with near plane 10 give
    // about -10.6; symmetric edges give 0.
    const double k = (-0.5 / (1.0 / width)) * (nearPlane * 5.0);
    const double xOffset = ((t[1] + t[0]) / width) * k;
    const double yOffset = k * ((t[2] + t[3]) / height) / (width / height);

    if (TessalyLoggers::viewport->isDebugEnabled()) {
        std::string line = "," + std::to_string(poseLineCounter()++);
        for (double value :
             {viewpoint.x, viewpoint.y, viewpoint.z, target.x, target.y, target.z, fov, xOffset, yOffset, roll, aspect})
            line += "," + number(value);
        LOG4CXX_DEBUG(TessalyLoggers::viewport, line + ",");
    }

    TessalyPose pose;
    pose.xViewpoint = viewpoint.x;
    pose.yViewpoint = viewpoint.y;
    pose.zViewpoint = viewpoint.z;
    pose.xTarget = target.x;
    pose.yTarget = target.y;
    pose.zTarget = target.z;
    pose.fovAngle = fov;
    pose.aspect = aspect;
    pose.xOffset = xOffset;
    pose.yOffset = yOffset;
    pose.zRoll = roll;
    // Makes sendPose switch pixel orientation off around the writes, as these values are in units
    // set by the poses scale.
    pose.pixelOrientedValues = false;
    return pose;
}

bool applyPointOfViewToCamera(TessalyCamera& camera, const PointOfView& pointOfView) {
    const double nearPlane = camera.nearPlane();
    const double aspectRatio = camera.aspectRatio();
    // The brace lists are positional: yaw, pitch, roll and left, right, top, bottom must keep this
    // order, since poseFromPointOfView picks them by index.
    const TessalyPose pose =
        poseFromPointOfView(aspectRatio, nearPlane, {pointOfView.x, pointOfView.y, pointOfView.z},
                            {pointOfView.yaw, pointOfView.pitch, pointOfView.roll},
                            {pointOfView.left, pointOfView.right, pointOfView.top, pointOfView.bottom});
    return camera.sendPose(pose);
}

}  // namespace Halvane::Tessaly
