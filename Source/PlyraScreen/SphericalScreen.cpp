/*
 * Models a section of a sphere, bounded by a range of theta (around the z axis) and of phi
 * (elevation), and answers ray, UV and mesh queries on it. Rays are solved against the whole
 * sphere first and the hits are then filtered, by section or by side. UV is linear in the two
 * angles, with v running downwards from the largest phi. The parameters come from a config or a
 * document element, and the methods derive their results from them on each call without a cache.
 */
#include "PlyraScreen/SphericalScreen.h"

#include "PlyraScreen/ParameterElements.h"
#include "PlyraScreen/ScreenMath.h"
#include <algorithm>
#include <cmath>

namespace PlyraScreen {

using ScreenMath::kTwoPi;

namespace {
// Serves as a relative tolerance on the squared radius, as radians on the section limits, and as a
// length when testing for the sphere's centre.
constexpr double kTolerance = 1e-6;
constexpr double kDegreesPerRadian = 57.2957795131;
constexpr double kPi = 3.14159265358979323846;
}  // namespace

SphericalScreen::SphericalScreen() = default;

SphericalScreen::SphericalScreen(const Point<double, 3>& center, double radius, double minTheta, double maxTheta,
                                 double minPhi, double maxPhi)
    : m_center(center), m_radius(radius), m_minTheta(minTheta), m_maxTheta(maxTheta), m_minPhi(minPhi),
      m_maxPhi(maxPhi) {}

SphericalScreen::SphericalScreen(IScreenConfig* config) {
    updateGeometry(config);
}

SphericalScreen::~SphericalScreen() = default;

const std::string& SphericalScreen::type() {
    static const std::string name = "class SphericalScreen";
    return name;
}

const std::string& SphericalScreen::getType() const {
    return type();
}

// Values are taken over unchecked; isValid looks at the radius afterwards.
void SphericalScreen::updateGeometry(IScreenConfig* config) {
    m_center = config->getCenter();
    m_radius = config->getRadius();
    m_minTheta = config->getMinTheta();
    m_maxTheta = config->getMaxTheta();
    m_minPhi = config->getMinPhi();
    m_maxPhi = config->getMaxPhi();
}

void SphericalScreen::serialize(std::wostream& stream, int indent) {
    ParameterElements::write(stream, indent, getType(),
                             {{L"Center_Point", nullptr, &m_center},
                              {L"Screen_Radius", &m_radius},
                              {L"Screen_MinTheta", &m_minTheta},
                              {L"Screen_MaxTheta", &m_maxTheta},
                              {L"Screen_MinPhi", &m_minPhi},
                              {L"Screen_MaxPhi", &m_maxPhi}});
}

void SphericalScreen::deserialize(xercesc::DOMNode* node) {
    // These names must stay the same as in serialize, or saved documents no longer read back.
    ParameterElements::read(node, {{L"Center_Point", nullptr, &m_center},
                                   {L"Screen_Radius", &m_radius},
                                   {L"Screen_MinTheta", &m_minTheta},
                                   {L"Screen_MaxTheta", &m_maxTheta},
                                   {L"Screen_MinPhi", &m_minPhi},
                                   {L"Screen_MaxPhi", &m_maxPhi}});
}

// Theta 0 points along +y and grows towards +x, and phi lifts towards +z: theta = pi / 2 with phi
// = 0 gives the centre plus (radius, 0, 0). mapInto2D and isOnScreenSection undo exactly this
// convention with atan2(x, y) and asin(z).
Point<double, 3> SphericalScreen::pointAt(double theta, double phi) const {
    return {m_radius * std::sin(theta) * std::cos(phi) + m_center.x,
            m_radius * std::cos(theta) * std::cos(phi) + m_center.y, m_radius * std::sin(phi) + m_center.z};
}

IntersectionSet SphericalScreen::intersectWithExtrapolation(const Point<double, 3>& from,
                                                            const Point<double, 3>& through) const {
    // A unit direction makes t a distance in screen units.
    const Point<double, 3> d = ScreenMath::unit(through - from);
    const Point<double, 3> o = from - m_center;
    const double a = d.dot(d);
    const double b = 2 * d.dot(o);
    const double c = o.dot(o) - m_radius * m_radius;
    IntersectionSet hits;
    // Discriminant of |o + t * d| = radius. With radius 5 around the origin, a ray from (0, -10,
    // 0) along +y has b = -20 and c = 75, so the discriminant is 100 and t is 5 and 15. From the
    // centre t is -5 and 5, and just the 5 is kept.
    const double disc = b * b - 4 * a * c;
    if (disc < 0.0)
        return hits;
    const double root = std::sqrt(disc);
    // A tangent ray gives its point twice, as both roots.
    for (const double t : {(-b - root) / (2 * a), (-b + root) / (2 * a)}) {
        // Drops crossings behind the start. The negated form also drops NaN, which arises when
        // from equals through: the direction is then zero and both roots are 0 / 0.
        if (!(t > 0.0))
            continue;
        Intersection hit;
        hit.point = from + d * t;
        // The normal points at the centre, so a ray entering the sphere gets +1 and one leaving it
        // gets -1.
        hit.side = ScreenMath::sign(d.dot(getScreenNormal(hit.point)));
        hits.add(hit);
    }
    return hits;
}

IntersectionSet SphericalScreen::intersect(const Point<double, 3>& from, const Point<double, 3>& through) const {
    // Near and far crossings are tested separately, so a ray that passes beside the section in
    // front can still hit it at the back.
    return keepFirstAndLast(intersectWithExtrapolation(from, through),
                            [this](const Intersection& hit) { return isOnScreenSection(hit.point); });
}

IntersectionSet SphericalScreen::intersectExtrapolatedWithSpecifiedNormal(const Point<double, 3>& from,
                                                                          const Point<double, 3>& through,
                                                                          int side) const {
    // No section test here: the whole sphere counts as the extended screen, and crossings are
    // chosen by side alone.
    return keepFirstAndLast(intersectWithExtrapolation(from, through),
                            [&](const Intersection& hit) { return meetsFromSide(hit, from, through, side); });
}

bool SphericalScreen::isOnScreenSection(const Point<double, 3>& p) const {
    // Scaling to the unit sphere makes the surface test relative: at radius 10 a point may be off
    // by about 0.000005.
    const Point<double, 3> q = (p - m_center) / m_radius;
    if (std::abs(q.dot(q) - 1.0) > kTolerance)
        return false;
    const double phi = std::asin(q.z);
    if (phi < m_minPhi - kTolerance || phi > m_maxPhi + kTolerance)
        return false;
    double theta = std::atan2(q.x / std::cos(phi), q.y / std::cos(phi));
    const double lo = m_minTheta - kTolerance;
    const double hi = m_maxTheta + kTolerance;
    // atan2 gives angles from -pi to pi, while a section may extend past pi. With a maximum of
    // 4.7, an angle of -2.0 becomes 4.28 and is inside; with a maximum of pi it stays -2.0, as
    // ranges starting below zero need.
    if (theta < 0.0 && theta + kTwoPi <= hi)
        theta += kTwoPi;
    return lo <= theta && theta <= hi;
}

// Points from p towards the centre, for points inside and outside the sphere alike. Within the
// tolerance of the centre there is no direction, and the zero vector is returned.
Point<double, 3> SphericalScreen::getScreenNormal(const Point<double, 3>& p) const {
    const Point<double, 3> w = m_center - p;
    const double length = w.length();
    if (length < kTolerance)
        return {};
    return w / length;
}

Point<double, 2> SphericalScreen::mapInto2D(const Point<double, 3>& p, bool /*extrapolate*/) const {
    // Assumes p lies on the sphere: the height is divided by the radius, not by p's own distance,
    // and a height beyond the radius has no arcsine.
    const double phi = std::asin((p.z - m_center.z) / m_radius);
    // The largest phi maps to v = 0. For phi from -0.5 to 0.5, a phi of 0.25 gives v = 1 - 0.75 =
    // 0.25.
    const double v = 1.0 - (phi - m_minPhi) / (m_maxPhi - m_minPhi);
    double theta =
        std::atan2((p.x - m_center.x) / m_radius / std::cos(phi), (p.y - m_center.y) / m_radius / std::cos(phi));
    // Moves theta into a range that extends past pi, as the section test does. For a range of 1.5
    // to 4.7, -2.0 becomes 4.28 and u is about 0.87.
    if (theta < 0.0 && m_maxTheta >= theta + kTwoPi)
        theta += kTwoPi;
    const double u = (theta - m_minTheta) / (m_maxTheta - m_minTheta);
    return {u, v};
}

bool SphericalScreen::mapInto3D(const Point<double, 2>& uv, Point<double, 3>& out, bool extrapolate) const {
    const double theta = (1 - uv.x) * m_minTheta + uv.x * m_maxTheta;
    const double phi = (1 - uv.y) * m_maxPhi + uv.y * m_minPhi;
    // out is filled before the section test, so it holds the point even when false is returned;
    // getClosestPoint relies on that.
    out = pointAt(theta, phi);
    return extrapolate || isOnScreenSection(out);
}

void SphericalScreen::sampleHorizontally(double v, double uStart, double uEnd, int count, int row,
                                         ScreenSampleMap& samples, bool extrapolate) const {
    // The base helper picks the columns and filters on u and v; the lambda does the same linear
    // angle mapping as mapInto3D, without its section test.
    sampleParametricRow(v, uStart, uEnd, count, row, samples, extrapolate, [this](double u, double vv) {
        return pointAt(m_minTheta + (m_maxTheta - m_minTheta) * u, m_maxPhi - (m_maxPhi - m_minPhi) * vv);
    });
}

std::vector<Point<double, 3>> SphericalScreen::getDefaultCalibrationPoints(int columns, int rows) const {
    std::vector<Point<double, 3>> points;
    for (int i = 0; i < columns; ++i) {
        // Dividing by the count less one puts samples on both ends of the range, so at least two
        // columns and two rows are needed. Points are listed column by column, from the largest
        // phi down.
        const double theta = m_minTheta + (m_maxTheta - m_minTheta) * i / (columns - 1);
        for (int j = 0; j < rows; ++j) {
            const double phi = m_maxPhi + (m_minPhi - m_maxPhi) * j / (rows - 1);
            points.emplace_back(m_radius * std::sin(theta) * std::cos(phi), m_radius * std::cos(theta) * std::cos(phi),
                                m_radius * std::sin(phi));
        }
    }
    return points;
}

void SphericalScreen::generateGeometry(Point<double, 3>& eye, std::vector<int>& indices,
                                       std::vector<Point<double, 3>>& vertices,
                                       std::vector<Point<double, 3>>& normals) const {
    // The factor is negative, which puts the eye on the -y side: radius 3 gives y = -15.
    eye = {0.0, m_radius * ScreenMath::eyeDistanceFactor(m_radius), 0.0};
    // Rows run from the largest phi down and are stored one after the other, as
    // appendGridTriangles expects. Its indices start at 0, so vertices must be empty on entry.
    for (int i = 0; i < 100; ++i) {
        const double phi = m_maxPhi + (m_minPhi - m_maxPhi) * i / 99;
        for (int j = 0; j < 100; ++j) {
            const double theta = m_minTheta + (m_maxTheta - m_minTheta) * j / 99;
            vertices.push_back(pointAt(theta, phi));
            // The inward unit normal follows from the angles directly, equal to getScreenNormal at
            // this vertex but without a division by the radius.
            normals.emplace_back(-std::cos(phi) * std::sin(theta), -std::cos(phi) * std::cos(theta), -std::sin(phi));
        }
    }
    appendGridTriangles(indices, 100);
}

void SphericalScreen::sampleBoundary(std::vector<ScreenPolyline>& outline) const {
    // The point counts are half the range in whole degrees, rounded down twice: 1.5 radians is
    // 85.9 degrees, then 85, then 42. A range under two degrees gives 0, and the loops that divide
    // by that count do not run.
    const int nT = static_cast<int>((m_maxTheta - m_minTheta) * kDegreesPerRadian) / 2;
    const int nP = static_cast<int>((m_maxPhi - m_minPhi) * kDegreesPerRadian) / 2;
    const auto mapped = [this](double u, double v) {
        Point<double, 3> p;
        mapInto3D(Point<double, 2>(u, v), p, true);
        return p;
    };
    ScreenPolyline left, bottom, right, top;
    for (int i = 0; i < nT; ++i)
        left.push_back(mapped(0.0, static_cast<double>(i) / nT));
    for (int j = 0; j < nP; ++j)
        bottom.push_back(mapped(static_cast<double>(j) / nP, 1.0));
    for (int k = nT; k >= 1; --k)
        right.push_back(mapped(1.0, static_cast<double>(k) / nT));
    for (int k = nP; k >= 1; --k)
        top.push_back(mapped(static_cast<double>(k) / nP, 0.0));
    // All four edges are appended even when empty, so their positions in the outline stay fixed.
    outline.push_back(std::move(left));
    outline.push_back(std::move(bottom));
    outline.push_back(std::move(right));
    outline.push_back(std::move(top));
}

bool SphericalScreen::isPlanar() const {
    return false;
}

bool SphericalScreen::hasParameterization() const {
    return true;
}

Point<double, 3> SphericalScreen::getEyepoint() const {
    return {};
}

Point<double, 3> SphericalScreen::getCenterOfScreenHeading() const {
    // The three values are the widths of the openings: gap around the z axis, top and bottom
    // across the poles, each twice the angle from the section's edge to its pole. The heading
    // turns away from the widest one.
    const double gap = kTwoPi - (m_maxTheta - m_minTheta);
    const double top = kPi - 2 * m_maxPhi;
    const double bottom = 2 * m_minPhi + kPi;
    if (gap >= top && gap >= bottom) {
        const double middle = (m_minTheta + m_maxTheta) / 2;
        return {std::sin(middle), std::cos(middle), 0.0};
    }
    // A dome with theta from 0 to 2 pi and phi from 0 to pi / 2 has gap 0, top 0 and bottom pi, so
    // the heading is straight up.
    return top <= bottom ? Point<double, 3>(0.0, 0.0, 1.0) : Point<double, 3>(0.0, 0.0, -1.0);
}

double SphericalScreen::getMaxAngleFromHeading() const {
    const Point<double, 3> heading = ScreenMath::unit(getCenterOfScreenHeading());
    std::vector<ScreenPolyline> outline;
    sampleBoundary(outline);
    // Angles are measured at the origin, the point getEyepoint returns. The argument order of
    // std::max matters: if rounding lifts the dot product above 1, acos gives NaN and the previous
    // largest is kept. An empty outline yields 0.
    double largest = 0.0;
    for (const ScreenPolyline& line : outline)
        for (const Point<double, 3>& q : line)
            largest = std::max(largest, std::acos(heading.dot(ScreenMath::unit(q))));
    return largest;
}

bool SphericalScreen::isValid() const {
    // A NaN radius fails this comparison too; the angles are not checked.
    return m_radius >= 0.0;
}

ScreenDataHash SphericalScreen::getUniqueDataHash() const {
    // The order of the eight values is part of the digest. Both calcUniqueDataHash overloads use
    // the same order, so equal parameters give equal hashes; change all three together.
    return hashDoubles({m_center.x, m_center.y, m_center.z, m_radius, m_minTheta, m_maxTheta, m_minPhi, m_maxPhi});
}

ScreenDataHash SphericalScreen::calcUniqueDataHash(const SphericalScreenParams& p) {
    return hashDoubles({p.centerX, p.centerY, p.centerZ, p.radius, p.minTheta, p.maxTheta, p.minPhi, p.maxPhi});
}

ScreenDataHash SphericalScreen::calcUniqueDataHash(IScreenConfig* config) {
    const Point<double, 3> c = config->getCenter();
    return hashDoubles({c.x, c.y, c.z, config->getRadius(), config->getMinTheta(), config->getMaxTheta(),
                        config->getMinPhi(), config->getMaxPhi()});
}

void SphericalScreen::getBounds(Point<double, 3>* min, Point<double, 3>* max) const {
    if (!min || !max)
        return;
    // The box encloses the whole sphere, not just the section, so getCentreFromScreenBounds yields
    // the sphere's centre.
    const Point<double, 3> r(m_radius, m_radius, m_radius);
    *min = m_center - r;
    *max = m_center + r;
}

}  // namespace PlyraScreen
