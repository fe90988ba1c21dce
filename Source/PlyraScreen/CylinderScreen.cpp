/*
 * Implements the cylinder section as a parametric surface: azimuth theta runs linearly with u,
 * height falls linearly with v, and both directions of that mapping are kept here. Ray queries
 * first solve a quadratic against the endless cylinder, then filter the crossings by section or by
 * side. Seven values (centre, radius, two azimuths, height) define the screen; they are filled
 * from a config, from XML or by the constructor, and reading, writing and hashing all work on
 * them. Meshes and calibration points come out relative to the centre, while sampled and mapped
 * points include it.
 */
#include "PlyraScreen/CylinderScreen.h"

#include "PlyraScreen/ParameterElements.h"
#include "PlyraScreen/ScreenMath.h"
#include <algorithm>
#include <cmath>

namespace PlyraScreen {

using ScreenMath::kTwoPi;

namespace {
// One absolute tolerance serves several units: length for heights and normals, radians for
// azimuths, and squared length for the radius test. At radius 5 that last test allows a radial
// error of about 1e-7, since the squares differ by roughly 2 * 5 * error.
constexpr double kTolerance = 1e-6;
constexpr double kDegreesPerRadian = 57.2957795131;
}  // namespace

CylinderScreen::CylinderScreen() = default;

CylinderScreen::CylinderScreen(const Point<double, 3>& center, double radius, double minTheta, double maxTheta,
                               double height)
    : m_center(center), m_radius(radius), m_minTheta(minTheta), m_maxTheta(maxTheta), m_height(height) {}

// The virtual call resolves to this class's own version during construction, so an override in a
// derived class would not run here. The config must not be null.
CylinderScreen::CylinderScreen(IScreenConfig* config) {
    updateGeometry(config);
}

CylinderScreen::~CylinderScreen() = default;

const std::string& CylinderScreen::type() {
    static const std::string name = "class CylinderScreen";
    return name;
}

const std::string& CylinderScreen::getType() const {
    return type();
}

void CylinderScreen::updateGeometry(IScreenConfig* config) {
    m_center = config->getCenter();
    m_radius = config->getRadius();
    m_minTheta = config->getMinTheta();
    m_maxTheta = config->getMaxTheta();
    m_height = config->getHeight();
}

// The element names must stay the same as in deserialize, or a written screen cannot be read back.
void CylinderScreen::serialize(std::wostream& stream, int indent) {
    ParameterElements::write(stream, indent, getType(),
                             {{L"Center_Point", nullptr, &m_center},
                              {L"Screen_Height", &m_height},
                              {L"Screen_Radius", &m_radius},
                              {L"Screen_MinTheta", &m_minTheta},
                              {L"Screen_MaxTheta", &m_maxTheta}});
}

void CylinderScreen::deserialize(xercesc::DOMNode* node) {
    ParameterElements::read(node, {{L"Center_Point", nullptr, &m_center},
                                   {L"Screen_Height", &m_height},
                                   {L"Screen_Radius", &m_radius},
                                   {L"Screen_MinTheta", &m_minTheta},
                                   {L"Screen_MaxTheta", &m_maxTheta}});
}

// Azimuth 0 points along +y and grows toward +x, hence sine for x and cosine for y. v = 0 is the
// top edge and v = 1 the bottom: with height 4, v = 0.25 lies 1 above the centre.
Point<double, 3> CylinderScreen::pointAt(double theta, double v) const {
    return {m_radius * std::sin(theta) + m_center.x, m_radius * std::cos(theta) + m_center.y,
            m_height / 2 - m_height * v + m_center.z};
}

// Substitutes from + d * t into the circle equation in x and y; z plays no part, so height and
// azimuth limits are ignored. With radius 2, centre and start at the origin and d = (0, 1, 0), a =
// 1, b = 0, c = -4 and disc = 16, giving t = -2 and 2; only the hit (0, 2, 0) is kept.
IntersectionSet CylinderScreen::intersectWithExtrapolation(const Point<double, 3>& from,
                                                           const Point<double, 3>& through) const {
    const Point<double, 3> d = through - from;
    const Point<double, 3> o = from - m_center;
    const double a = d.x * d.x + d.y * d.y;
    const double b = 2 * (d.x * o.x + d.y * o.y);
    const double c = o.x * o.x + o.y * o.y - m_radius * m_radius;
    IntersectionSet hits;
    // This must precede the divisions by 2 * a below.
    if (a == 0.0)
        return hits;  // parallel to the axis
    const double disc = b * b - 4 * a * c;
    if (disc < 0.0)
        return hits;
    const auto addAt = [&](double t) {
        // Drops crossings at or behind the start point; the negated form rejects a NaN as well. t
        // = 1 is `through` itself, and crossings beyond it count.
        if (!(t > 0.0))
            return;
        Intersection hit;
        hit.point = from + d * t;
        // Negative when the ray runs outward from inside, because the normal points toward the
        // axis.
        hit.side = ScreenMath::sign(d.dot(getScreenNormal(hit.point)));
        hits.add(hit);
    };
    // A tangent ray touches once, so its double root is added a single time.
    if (disc == 0.0) {
        addAt(-b / (2 * a));
    } else {
        const double root = std::sqrt(disc);
        // a is positive here, so this is the smaller t; nearer hits are added before farther ones.
        addAt((-b - root) / (2 * a));
        addAt((-b + root) / (2 * a));
    }
    return hits;
}

IntersectionSet CylinderScreen::intersect(const Point<double, 3>& from, const Point<double, 3>& through) const {
    return keepFirstAndLast(intersectWithExtrapolation(from, through),
                            [this](const Intersection& hit) { return isOnScreenSection(hit.point); });
}

IntersectionSet CylinderScreen::intersectExtrapolatedWithSpecifiedNormal(const Point<double, 3>& from,
                                                                         const Point<double, 3>& through,
                                                                         int side) const {
    return keepFirstAndLast(intersectWithExtrapolation(from, through),
                            [&](const Intersection& hit) { return meetsFromSide(hit, from, through, side); });
}

bool CylinderScreen::isOnScreenSection(const Point<double, 3>& p) const {
    const double dz = p.z - m_center.z;
    if (dz > m_height / 2 + kTolerance || dz < -m_height / 2 - kTolerance)
        return false;
    const double dx = p.x - m_center.x;
    const double dy = p.y - m_center.y;
    if (std::abs(dx * dx + dy * dy - m_radius * m_radius) > kTolerance)
        return false;
    // Dividing both arguments by the positive radius leaves the angle unchanged.
    double theta = std::atan2(dx / m_radius, dy / m_radius);
    // The azimuths may be given in either order, so the limits are sorted before they are widened.
    const double lo = std::min(m_minTheta, m_maxTheta) - kTolerance;
    const double hi = std::max(m_minTheta, m_maxTheta) + kTolerance;
    // atan2 stays within -pi to pi, but a section may lie outside that range. For limits 3 to 4,
    // theta = -2.5 becomes 3.783 and is accepted; theta = 0 goes up to 6.283, back down to 0, and
    // fails the final test.
    while (theta < lo)
        theta += kTwoPi;
    while (theta > hi)
        theta -= kTwoPi;
    return lo <= theta && theta <= hi;
}

// The z difference is left out, so the normal is horizontal at any height. A point on the axis has
// no direction to it and gets the default point instead of a division by zero.
Point<double, 3> CylinderScreen::getScreenNormal(const Point<double, 3>& p) const {
    const Point<double, 3> w(m_center.x - p.x, m_center.y - p.y, 0.0);
    const double length = w.length();
    if (length < kTolerance)
        return {};
    return w / length;
}

// Points off the section are not rejected; their coordinates simply fall outside 0 to 1.
Point<double, 2> CylinderScreen::mapInto2D(const Point<double, 3>& p, bool /*extrapolate*/) const {
    const double v = (m_height / 2 - (p.z - m_center.z)) / m_height;
    const double theta = std::atan2((p.x - m_center.x) / m_radius, (p.y - m_center.y) / m_radius);
    const double span = m_maxTheta - m_minTheta;
    double u = (theta - m_minTheta) / span;
    // Brings a section that crosses azimuth pi back into one range. For 3 to 4, theta = -2.5 would
    // give u = -5.5; wrapped to 3.783 it gives 0.783. The wrap is skipped when it would overshoot
    // the larger limit.
    if (theta < 0.0) {
        const double wrapped = theta + kTwoPi;
        if (wrapped <= std::max(m_minTheta, m_maxTheta))
            u = (wrapped - m_minTheta) / span;
    }
    return {u, v};
}

// `out` is written even when the result is false. With extrapolation the answer is true for any
// uv.
bool CylinderScreen::mapInto3D(const Point<double, 2>& uv, Point<double, 3>& out, bool extrapolate) const {
    const double theta = (1 - uv.x) * m_minTheta + uv.x * m_maxTheta;
    out = {m_radius * std::sin(theta) + m_center.x, m_radius * std::cos(theta) + m_center.y,
           (1 - uv.y) * m_height / 2 - (m_height / 2) * uv.y + m_center.z};
    return extrapolate || isOnScreenSection(out);
}

void CylinderScreen::sampleHorizontally(double v, double uStart, double uEnd, int count, int row,
                                        ScreenSampleMap& samples, bool extrapolate) const {
    sampleParametricRow(v, uStart, uEnd, count, row, samples, extrapolate, [this](double u, double vv) {
        return pointAt(m_minTheta + (m_maxTheta - m_minTheta) * u, vv);
    });
}

// Column by column, each from top to bottom. Both counts must be at least 2, as the steps divide
// by count - 1 to place the first and last points on the edges: three columns over -1 to 1 give
// -1, 0 and 1.
std::vector<Point<double, 3>> CylinderScreen::getDefaultCalibrationPoints(int columns, int rows) const {
    std::vector<Point<double, 3>> points;
    for (int i = 0; i < columns; ++i) {
        const double theta = m_minTheta + (m_maxTheta - m_minTheta) * i / (columns - 1);
        for (int j = 0; j < rows; ++j) {
            const double z = m_height / 2 - m_height * j / (rows - 1);
            points.emplace_back(m_radius * std::sin(theta), m_radius * std::cos(theta), z);
        }
    }
    return points;
}

void CylinderScreen::generateGeometry(Point<double, 3>& eye, std::vector<int>& indices,
                                      std::vector<Point<double, 3>>& vertices,
                                      std::vector<Point<double, 3>>& normals) const {
    const double size = std::max(m_radius, m_height / 2);
    eye = {0.0, size * ScreenMath::eyeDistanceFactor(size), 0.0};
    for (int i = 0; i < 100; ++i) {
        // Dividing by 99 puts the last of the 100 rows exactly on the bottom edge. Vertices go row
        // by row, so row i, column j is the (i * 100 + j)th one added, counted from 0; the
        // triangle grid below depends on this order.
        const double z = m_height / 2 - m_height * i / 99;
        for (int j = 0; j < 100; ++j) {
            const double theta = m_minTheta + (m_maxTheta - m_minTheta) * j / 99;
            vertices.emplace_back(m_radius * std::sin(theta), m_radius * std::cos(theta), z);
            normals.emplace_back(-std::sin(theta), -std::cos(theta), 0.0);
        }
    }
    appendGridTriangles(indices, 100);
}

void CylinderScreen::sampleBoundary(std::vector<ScreenPolyline>& outline) const {
    // A 90 degree section gives 45 points per arc; one below two degrees gives none.
    const int n = static_cast<int>(std::abs((m_maxTheta - m_minTheta) * kDegreesPerRadian * 0.5));
    const bool full = std::abs(m_maxTheta - m_minTheta) >= kTwoPi;
    const auto mapped = [this](double u, double v) {
        Point<double, 3> p;
        // Extrapolation is on because edge points need no section test, and the result is ignored.
        mapInto3D(Point<double, 2>(u, v), p, true);
        return p;
    };
    ScreenPolyline top, right, bottom, left;
    // Each edge stops short of its end corner, which the next edge supplies as its first point, so
    // the four join into a loop without duplicates. All four are appended even when empty, keeping
    // their positions fixed.
    for (int i = 0; i < n; ++i)
        top.push_back(mapped(static_cast<double>(i) / n, 0.0));
    if (!full)
        for (int i = 0; i < 20; ++i)
            right.push_back(mapped(1.0, i / 20.0));
    for (int k = n; k >= 1; --k)
        bottom.push_back(mapped(static_cast<double>(k) / n, 1.0));
    if (!full)
        for (int k = 20; k >= 1; --k)
            left.push_back(mapped(0.0, k / 20.0));
    outline.push_back(std::move(top));
    outline.push_back(std::move(right));
    outline.push_back(std::move(bottom));
    outline.push_back(std::move(left));
}

bool CylinderScreen::isPlanar() const {
    return false;
}

bool CylinderScreen::hasParameterization() const {
    return true;
}

Point<double, 3> CylinderScreen::getEyepoint() const {
    return {};
}

Point<double, 3> CylinderScreen::getCenterOfScreenHeading() const {
    const double middle = (m_minTheta + m_maxTheta) / 2;
    return {std::sin(middle), std::cos(middle), 0.0};
}

// Elevation is the angle from the centre up to the top edge: height 2 and radius 1 give 45
// degrees. Both vectors have unit length, so their dot product is the cosine of the angle.
double CylinderScreen::getMaxAngleFromHeading() const {
    const Point<double, 3> heading = ScreenMath::unit(getCenterOfScreenHeading());
    const double elevation = std::atan2(m_height / 2, m_radius);
    const double azimuth = std::max(std::abs(m_maxTheta), std::abs(m_minTheta));
    const Point<double, 3> corner = ScreenMath::unit(
        {std::sin(azimuth) * std::cos(elevation), std::cos(azimuth) * std::cos(elevation), std::sin(elevation)});
    return std::acos(heading.dot(corner));
}

bool CylinderScreen::isValid() const {
    return m_radius >= 0.0;
}

// The three hash functions must list the same values in the same order, so that a screen's hash
// can be compared with that of a config or parameter set without building a screen.
ScreenDataHash CylinderScreen::getUniqueDataHash() const {
    return hashDoubles({m_center.x, m_center.y, m_center.z, m_radius, m_minTheta, m_maxTheta, m_height});
}

ScreenDataHash CylinderScreen::calcUniqueDataHash(const CylinderScreenParams& p) {
    return hashDoubles({p.centerX, p.centerY, p.centerZ, p.radius, p.minTheta, p.maxTheta, p.height});
}

ScreenDataHash CylinderScreen::calcUniqueDataHash(IScreenConfig* config) {
    const Point<double, 3> c = config->getCenter();
    return hashDoubles(
        {c.x, c.y, c.z, config->getRadius(), config->getMinTheta(), config->getMaxTheta(), config->getHeight()});
}

void CylinderScreen::getBounds(Point<double, 3>* /*min*/, Point<double, 3>* /*max*/) const {}

}  // namespace PlyraScreen
