/*
 * Converts between unit directions and positions on a two-disc canvas, and uses that conversion to
 * look up and smooth region weights. A world point becomes a direction from the eye point, then a
 * canvas position, then a weight read through getBlendXY. Near a disc's edge, getBlendValue and
 * postAveragingStep both fetch the partner position from getOppositePosition, so the two discs
 * agree along the seam. Every length is a fraction of m_horizResolution, so the canvas has to be
 * built before any mapping is used.
 */
#include "PlyraControl/channels/FullSphereBlender.h"

#include "PlyraControl/raster/BlendPixel.h"

#include <cmath>

namespace {

// The two fractions add up to 1, so the centres mirror each other across the diagonal. With the
// 0.27 buffer, a front position reaches at most 0.58 + 0.27 * sqrt(2) = 0.962 of the width in x +
// y, so neither ring crosses into the other half.
constexpr double kFrontCentrePct = 0.29;
constexpr double kBackCentrePct = 0.71;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

// The constructors build the canvas while isInRegion is still pure: that is safe only because
// no region exists yet, so the tiles ask nothing of the regions.
FullSphereBlender::FullSphereBlender() : m_eyepoint(0.0, 0.0, 0.0) {
    RasterBlender2::initialize();
}

FullSphereBlender::FullSphereBlender(const Point<double, 3>& eyepoint) : m_eyepoint(eyepoint) {
    RasterBlender2::initialize();
}

FullSphereBlender::~FullSphereBlender() = default;

void FullSphereBlender::initialize() {
    RasterBlender2::initialize();
}

void FullSphereBlender::clear() {
    RasterBlender2::clear();
}

double FullSphereBlender::FRONT_COORD() const {
    return static_cast<double>(m_horizResolution) * kFrontCentrePct;
}

double FullSphereBlender::BACK_COORD() const {
    return static_cast<double>(m_horizResolution) * kBackCentrePct;
}

double FullSphereBlender::CIRCLE_RADIUS() const {
    return static_cast<double>(m_horizResolution) * kCircleRadiusPct;
}

double FullSphereBlender::CIRCLE_RADIUS_BUFFER() const {
    return static_cast<double>(m_horizResolution) * kCircleRadiusWithBufferPct;
}

// The buffer ring's outer edge inverted in the disc's circle: at width 1000 this is 250 * 250 /
// 270 = 231.5. The band from here to the edge therefore shows the same directions as the other
// disc's ring.
double FullSphereBlender::CIRCLE_RADIUS_MINUS_BUFFER() const {
    const double r = CIRCLE_RADIUS();
    return r * r / CIRCLE_RADIUS_BUFFER();
}

bool FullSphereBlender::bIsBackward(const Point<double, 2>& location) const {
    return location.x + location.y >= static_cast<double>(m_horizResolution);
}

double FullSphereBlender::centreOf(const Point<double, 2>& location) const {
    return bIsBackward(location) ? BACK_COORD() : FRONT_COORD();
}

Point<double, 2> FullSphereBlender::getPosition(int pixelIndex) const {
    return {static_cast<double>(pixelIndex % m_horizResolution), static_cast<double>(pixelIndex / m_horizResolution)};
}

Point<double, 2> FullSphereBlender::getRelativePosition(const Point<double, 2>& location) const {
    const double c = centreOf(location);
    return {location.x - c, location.y - c};
}

// Expects a unit vector. At width 1000, (1, 0, 0) has d = 1 and lands on the front disc's edge at
// (540, 290), while (0, -1, 0) has d = 2 and lands on the back centre (710, 710).
Point<double, 2> FullSphereBlender::headingToImageLocation(const Point<double, 3>& heading) const {
    const bool back = heading.y < 0.0;
    const double c = back ? BACK_COORD() : FRONT_COORD();
    const double d = back ? 1.0 - heading.y : 1.0 + heading.y;
    const double r = CIRCLE_RADIUS();
    return {r * heading.x / d + c, r * heading.z / d + c};
}

Point<double, 3> FullSphereBlender::imageLocationToHeading(const Point<double, 2>& location) const {
    const Point<double, 2> offset = getRelativePosition(location);
    double x = offset.x;
    double y = offset.y;
    const double buffer = CIRCLE_RADIUS_BUFFER();
    if (x * x + y * y > buffer * buffer)
        return {0.0, 0.0, 0.0};
    const double radius = CIRCLE_RADIUS();
    x /= radius;
    y /= radius;
    // From here r is measured in disc radii: r = 1 gives t = 0, the seam, and r = 1.08, the ring's
    // outer edge, gives sin(t) = -0.077, a direction already in the other hemisphere.
    const double r = std::sqrt(x * x + y * y);
    const double phi = std::atan2(y, x);
    // At the centre 1 / r is infinite and t is pi / 2.
    const double t = r == 0.0 ? kPi / 2.0 : 2.0 * std::atan(1.0 / r) - kPi / 2.0;
    Point<double, 3> heading{std::cos(phi) * std::cos(t), std::sin(t), std::sin(phi) * std::cos(t)};
    if (bIsBackward(location))
        heading.y = -heading.y;
    return heading;
}

Point<double, 3> FullSphereBlender::indexToHeading(int pixelIndex) const {
    return imageLocationToHeading(getPosition(pixelIndex));
}

// Must not be called for a disc's centre, where dist is 0 and the quotient is infinite. Both
// callers ask only for positions in the outer band or beyond.
Point<double, 2> FullSphereBlender::getOppositePosition(const Point<double, 2>& location) const {
    const Point<double, 2> offset = getRelativePosition(location);
    const double phi = std::atan2(offset.y, offset.x);
    const double dist = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    const double radius = CIRCLE_RADIUS();
    const double opposite = radius * radius / dist;
    const double c = bIsBackward(location) ? FRONT_COORD() : BACK_COORD();
    return {std::cos(phi) * opposite + c, std::sin(phi) * opposite + c};
}

double FullSphereBlender::getBlendValue(const Point<double, 3>& point, int region) const {
    Point<double, 3> v = point - m_eyepoint;
    // A point equal to the eye point has no direction; it stays (0, 0, 0), which maps to the front
    // disc's centre.
    if (v.x != 0.0 || v.y != 0.0 || v.z != 0.0)
        v = v / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const Point<double, 2> location = headingToImageLocation(v);
    const Point<double, 2> offset = getRelativePosition(location);
    const double distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    const double inner = CIRCLE_RADIUS_MINUS_BUFFER();
    if (distance < inner)
        return getBlendXY(location.x, location.y, region);
    // The outer band of the disc: mix with the same direction seen in the other disc, from all
    // of this one at the band's inner edge to half and half at the disc's edge.
    const Point<double, 2> opposite = getOppositePosition(location);
    const double f = 1.0 - (distance - inner) / (CIRCLE_RADIUS() - inner) * 0.5;
    return f * getBlendXY(location.x, location.y, region) + (1.0 - f) * getBlendXY(opposite.x, opposite.y, region);
}

void FullSphereBlender::postAveragingStep(int u, int v, BlendPixel* averaged) {
    const Point<double, 2> location{static_cast<double>(u), static_cast<double>(v)};
    const double c = centreOf(location);
    const bool back = u + v >= m_horizResolution;
    const double radius = CIRCLE_RADIUS();
    const double du = u - c;
    const double dv = v - c;
    if (du * du + dv * dv < radius * radius)
        return;
    const bool even = (u + v) % 2 == 0;
    if (even != back)  // front pixels with u + v odd and back pixels with u + v even take part
        return;
    // At width 1000, pixel (560, 291) is 270 from the front centre, so its partner is 62500 / 270
    // = 231.5 from the back centre, at (941.5, 710.9). Adding 0.5 before truncating picks pixel
    // (941, 711).
    const Point<double, 2> q = getOppositePosition(location);
    const double qx = q.x + 0.5;
    const double qy = q.y + 0.5;
    if (!(qx > -1.0 && qx < m_horizResolution + 1.0 && qy > -1.0 && qy < m_vertResolution + 1.0))
        return;  // also keeps the conversion below defined
    const int o = static_cast<int>(qx);
    const int w = static_cast<int>(qy);
    if (o < 0 || o >= m_horizResolution || w < 0 || w >= m_vertResolution || bIsBackward(q) == back)
        return;
    if (averaged)
        averaged->addin(getPixel(o, w));
}
