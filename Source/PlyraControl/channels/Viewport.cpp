/*
 * Turns a projector's pose and edge angles into matrices and tangents once, at construction, so
 * that mapping between world points and picture positions needs no trigonometry. Projection goes
 * through the inverse rotation and the tangents, and pixelToDirection() goes back through the
 * rotation. Writing to the public pose or angle fields later does not refresh these derived
 * values; build a new object instead.
 */
#include "PlyraControl/channels/Viewport.h"

#include <cmath>
#include <utility>

namespace {

Matrix3x3 identity() {
    return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

// On column vectors this product applies roll first, then pitch, then yaw; another order gives
// another pose.
Matrix3x3 rotationOf(const Point<double, 3>& orientation) {
    const Matrix3x3 yaw = Common::rotationMatrixAboutAxis(-orientation.x, 0, 0, 1);
    const Matrix3x3 pitch = Common::rotationMatrixAboutAxis(orientation.y, 1, 0, 0);
    const Matrix3x3 roll = Common::rotationMatrixAboutAxis(orientation.z, 0, 1, 0);
    return Common::multiply(Common::multiply(yaw, pitch), roll);
}

}  // namespace

Viewport::Viewport() : m_rotation(identity()), m_inverseRotation(identity()) {}

Viewport::Viewport(const Point<double, 3>& position, const Point<double, 3>& orientation, double leftFov,
                   double rightFov, double topFov, double bottomFov, int width, int height)
    : m_position(position), m_orientation(orientation), m_leftFov(leftFov), m_rightFov(rightFov), m_topFov(topFov),
      m_bottomFov(bottomFov), m_width(width), m_height(height), m_rotation(rotationOf(orientation)),
      m_inverseRotation(identity()) {
    invertMatrix3x3(m_rotation, m_inverseRotation);
}

Viewport::~Viewport() = default;

bool Viewport::operator==(const Viewport& other) const {
    return m_bottomFov == other.m_bottomFov && m_topFov == other.m_topFov && m_leftFov == other.m_leftFov &&
           m_rightFov == other.m_rightFov && arePointsEqual(m_position, other.m_position) &&
           arePointsEqual(m_orientation, other.m_orientation) && m_width == other.m_width && m_height == other.m_height;
}

Frustum::Frustum() = default;

Frustum::Frustum(const Point<double, 3>& position, const Point<double, 3>& orientation, double leftFov, double rightFov,
                 double topFov, double bottomFov, int width, int height)
    : Viewport(position, orientation, leftFov, rightFov, topFov, bottomFov, width, height) {
    computeTangents();
}

Frustum::Frustum(const Viewport& viewport) : Viewport(viewport) {
    computeTangents();
}

Frustum::~Frustum() = default;

void Frustum::computeTangents() {
    m_tanLeft = std::tan(m_leftFov);
    m_tanTop = std::tan(m_topFov);
    m_tanWidth = std::tan(m_rightFov) - m_tanLeft;
    m_tanHeight = std::tan(m_bottomFov) - m_tanTop;
}

bool Frustum::projectPoint(const Point<double, 3>& point, Point<double, 2>& fraction) const {
    const Point<double, 3> local = Common::multiply(m_inverseRotation, point - m_position);
    if (local.y <= 1e-6)
        return false;
    fraction.x = (local.x / local.y - m_tanLeft) / m_tanWidth;
    fraction.y = (local.z / local.y - m_tanTop) / m_tanHeight;
    return true;
}

bool Frustum::contains(const Point<double, 3>& point) const {
    Point<double, 2> n;
    if (!projectPoint(point, n))
        return false;
    // NaN fails these comparisons, so 0 / 0 from a frustum with zero tangents counts as outside.
    return n.x >= -1e-6 && n.x - 1.0 <= 1e-6 && n.y >= -1e-6 && n.y - 1.0 <= 1e-6;
}

// Reverses projectPoint() up to distance: adding m_position to the result gives a point that
// projects to (x / width, y / height).
Point<double, 3> Frustum::pixelToDirection(double x, double y) const {
    const Point<double, 3> local{m_tanLeft + x / m_width * m_tanWidth, 1.0, m_tanTop + y / m_height * m_tanHeight};
    return Common::multiply(m_rotation, local);
}

bool arePointsEqual(const Point<double, 3>& a, const Point<double, 3>& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
