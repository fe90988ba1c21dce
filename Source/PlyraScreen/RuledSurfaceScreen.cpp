/*
 * Models a curved screen made of straight lines that join points of equal parameter on two
 * circular arcs, the top one at z = height / 2 and the bottom one at z = -height / 2. Both arcs
 * end at x = +-width / 2, y = 0 but may bulge by different amounts. In a screen coordinate u runs
 * along the arcs and v from the top arc (0) to the bottom arc (1). Going from UV to space is a
 * direct formula; the way back casts a ray along +y and bisects for the joining line it meets. All
 * of this reads radii, centres and search limits that reset() derives, so reset() has to follow
 * each change of the size or angles.
 */
#include "PlyraScreen/RuledSurfaceScreen.h"

#include "PlyraScreen/ParameterElements.h"
#include "PlyraScreen/ScreenMath.h"
#include "Common/Format.h"
#include "Common/Utf.h"
#include <algorithm>
#include <cmath>

namespace PlyraScreen {

using ScreenMath::unit;

namespace {
constexpr double kPi = 3.14159265358979323846;
// Slightly above pi, so that a span of exactly half a turn does not set off the warning in
// getScreenNormal().
constexpr double kHalfTurnLimit = 3.14159265359;
constexpr double kLineTolerance = 1e-10;
}  // namespace

RuledSurfaceScreen::RuledSurfaceScreen() = default;

// Width and height are set before the body runs because reset() reads them.
RuledSurfaceScreen::RuledSurfaceScreen(double width, double height, double minTheta, double maxTheta, double minPhi,
                                       double maxPhi)
    : m_height(height), m_width(width) {
    reset(minTheta, maxTheta, minPhi, maxPhi);
}

RuledSurfaceScreen::RuledSurfaceScreen(IScreenConfig* config) {
    updateGeometry(config);
}

RuledSurfaceScreen::~RuledSurfaceScreen() = default;

const std::string& RuledSurfaceScreen::type() {
    static const std::string name = "class RuledSurfaceScreen";
    return name;
}

const std::string& RuledSurfaceScreen::getType() const {
    return type();
}

void RuledSurfaceScreen::reset(double minTheta, double maxTheta, double minPhi, double maxPhi) {
    m_minTheta = minTheta;
    m_maxTheta = maxTheta;
    m_minPhi = minPhi;
    m_maxPhi = maxPhi;
    m_topSpan = maxTheta - minTheta;
    m_bottomSpan = maxPhi - minPhi;
    // Half the chord over the sine of half the angle gives the radius. With width 2 and a span of
    // pi / 2 that is 1 / sin(pi / 4) = 1.414; the centre then lies at y = -1, which puts the ends
    // of the arc at y = 0 and its middle at y = 0.414.
    m_topRadius = (m_width / 2) / std::sin(m_topSpan / 2);
    m_bottomRadius = (m_width / 2) / std::sin(m_bottomSpan / 2);
    m_topCenter = {0.0, -m_topRadius * std::cos(m_topSpan / 2), m_height / 2};
    m_bottomCenter = {0.0, -m_bottomRadius * std::cos(m_bottomSpan / 2), -m_height / 2};
    // The arc parameters that correspond to +-90 degrees on the more curved arc.
    const double k = 0.5 / (std::max(m_topSpan, m_bottomSpan) / kPi);
    // A span of pi gives k = 0.5 and the range 0..1; a span of pi / 2 gives k = 1 and -0.5..1.5,
    // since the arc has to be continued to reach +-90 degrees.
    m_searchHigh = 0.5 + k;
    m_searchLow = 0.5 - k;
}

void RuledSurfaceScreen::updateGeometry(IScreenConfig* config) {
    m_height = config->getHeight();
    m_width = config->getWidth();
    reset(config->getMinTheta(), config->getMaxTheta(), config->getMinPhi(), config->getMaxPhi());
}

void RuledSurfaceScreen::serialize(std::wostream& stream, int indent) {
    ParameterElements::write(stream, indent, getType(),
                             {{L"Screen_Width", &m_width},
                              {L"Screen_Height", &m_height},
                              {L"Screen_MinTheta", &m_minTheta},
                              {L"Screen_MaxTheta", &m_maxTheta},
                              {L"Screen_MinPhi", &m_minPhi},
                              {L"Screen_MaxPhi", &m_maxPhi}});
}

void RuledSurfaceScreen::deserialize(xercesc::DOMNode* node) {
    ParameterElements::read(node, {{L"Screen_Width", &m_width},
                                   {L"Screen_Height", &m_height},
                                   {L"Screen_MinTheta", &m_minTheta},
                                   {L"Screen_MaxTheta", &m_maxTheta},
                                   {L"Screen_MinPhi", &m_minPhi},
                                   {L"Screen_MaxPhi", &m_maxPhi}});
    // Reading changes only the six stored parameters; the derived radii, centres and search limits
    // are brought in line here.
    reset(m_minTheta, m_maxTheta, m_minPhi, m_maxPhi);
}

// The angle a is measured from the +y axis, so s = 0.5 is the middle of the arc, and s outside
// 0..1 continues the same circle.
Point<double, 3> RuledSurfaceScreen::alongTopCurve(double s) const {
    const double a = m_topSpan * s - m_topSpan / 2;
    return {m_topRadius * std::sin(a) + m_topCenter.x, m_topRadius * std::cos(a) + m_topCenter.y, m_topCenter.z};
}

// The derivative is by s, not by the angle, hence the factor m_topSpan. z is constant along the
// arc.
Point<double, 3> RuledSurfaceScreen::alongTopCurveDerivative(double s) const {
    const double a = m_topSpan * s - m_topSpan / 2;
    return {m_topSpan * m_topRadius * std::cos(a), -m_topSpan * m_topRadius * std::sin(a), 0.0};
}

Point<double, 3> RuledSurfaceScreen::alongBottomCurve(double s) const {
    const double a = m_bottomSpan * s - m_bottomSpan / 2;
    return {m_bottomRadius * std::sin(a) + m_bottomCenter.x, m_bottomRadius * std::cos(a) + m_bottomCenter.y,
            m_bottomCenter.z};
}

Point<double, 3> RuledSurfaceScreen::alongBottomCurveDerivative(double s) const {
    const double a = m_bottomSpan * s - m_bottomSpan / 2;
    return {m_bottomSpan * m_bottomRadius * std::cos(a), -m_bottomSpan * m_bottomRadius * std::sin(a), 0.0};
}

// The sign of a triple product tells on which side of the joining line at s the ray from p through
// q passes. For a ray from the origin along +y, a line at x = 1 gives true and one at x = -1 gives
// false. Reversing the ray flips the sign.
bool RuledSurfaceScreen::isLeft(double s, const Point<double, 3>& p, const Point<double, 3>& q) const {
    const Point<double, 3> bottom = alongBottomCurve(s);
    const Point<double, 3> top = alongTopCurve(s);
    return (p - bottom).cross(top - bottom).dot(q - p) > 0.0;
}

// Bisects for the joining line that the ray crosses, then takes the closest points of that line
// and the ray. The factor b is not limited, so a hit may also lie behind `from`; mapInto2D() and
// isOnScreenSection() depend on this, as their point can be on either side of the surface.
IntersectionSet RuledSurfaceScreen::intersectWithExtrapolation(const Point<double, 3>& from,
                                                               const Point<double, 3>& through,
                                                               bool extrapolate) const {
    // Negative spans make k in reset() negative and swap the two limits.
    double lo = std::min(m_searchLow, m_searchHigh);
    double hi = std::max(m_searchLow, m_searchHigh);
    // The bisection needs isLeft() to be false at lo and true at hi. A ray heading towards -y has
    // the signs the other way round and ends here without a hit.
    if (!isLeft(hi, from, through) || isLeft(lo, from, through))
        return {};  // the ray does not pass between the joining lines at lo and hi

    // The joining line that the ray meets.
    double m = 0.5;
    // The first m of 0.5 is the middle of the range, because the limits lie evenly around 0.5. A
    // range of 0..1 takes 20 halvings to get below 1e-6.
    while (hi - lo > 1e-6) {
        if (isLeft(m, from, through))
            hi = m;
        else
            lo = m;
        m = (lo + hi) / 2;
    }
    const double s = m;

    // The closest points of the joining line through T and B and of the ray.
    const Point<double, 3> top = alongTopCurve(s);
    const Point<double, 3> bottom = alongBottomCurve(s);
    const Point<double, 3> e = bottom - top;
    const Point<double, 3> f = through - from;
    const Point<double, 3> g = top - from;
    if (e.length() < kLineTolerance || f.length() < kLineTolerance)
        return {};
    // The denominator goes to zero as the ray and the joining line become parallel, where no
    // single closest pair exists. The factor a runs along the line from the top (0) to the bottom
    // (1), b along the ray in lengths of f.
    const double den = f.dot(f) * e.dot(e) - e.dot(f) * e.dot(f);
    if (std::abs(den) < kLineTolerance)
        return {};
    const double a = (f.dot(g) * e.dot(f) - f.dot(f) * e.dot(g)) / den;
    const double b = (e.dot(f) * a + f.dot(g)) / f.dot(f);
    const Point<double, 3> onLine = top + e * a;
    const Point<double, 3> onRay = from + f * b;

    const double fromTop = (onLine - top).length();
    const double fromBottom = (onLine - bottom).length();
    const double length = (bottom - top).length();
    // A point between the ends is no further than the line's length from either. On a line of
    // length 2, a point 0.5 above the top is 2.5 from the bottom and is rejected.
    if (!extrapolate && (fromTop > length || fromBottom > length))
        return {};

    Intersection hit;
    // The point reported is the one on the ray; it can differ from onLine by what the bisection
    // left over.
    hit.point = onRay;
    hit.hasUV = true;
    hit.uv = {s, fromTop / length};
    // The normal points away from the axis through the arc centres, so the side is positive when
    // the ray crosses the surface outwards.
    hit.side = ScreenMath::sign(f.dot(getScreenNormal(onRay)));
    return IntersectionSet(hit);
}

IntersectionSet RuledSurfaceScreen::intersect(const Point<double, 3>& from, const Point<double, 3>& through) const {
    return intersectWithExtrapolation(from, through, false);
}

IntersectionSet RuledSurfaceScreen::intersectExtrapolatedWithSpecifiedNormal(const Point<double, 3>& from,
                                                                             const Point<double, 3>& through,
                                                                             int /*side*/) const {
    return intersectWithExtrapolation(from, through, true);
}

// Projects p onto the surface along the y axis, so only its x and z decide the result. Without a
// hit the default point is returned, which the caller cannot tell from a result.
Point<double, 2> RuledSurfaceScreen::mapInto2D(const Point<double, 3>& p, bool /*extrapolate*/) const {
    const IntersectionSet hits = intersectWithExtrapolation(p, p + Point<double, 3>(0.0, 1.0, 0.0), true);
    if (!hits.empty() && hits.first().hasUV)
        return hits.first().uv;
    return {};
}

// `out` is written even when the result is false. With `extrapolate` set the section test is
// skipped altogether.
bool RuledSurfaceScreen::mapInto3D(const Point<double, 2>& uv, Point<double, 3>& out, bool extrapolate) const {
    const Point<double, 3> top = alongTopCurve(uv.x);
    out = top + (alongBottomCurve(uv.x) - top) * uv.y;
    return extrapolate || isOnScreenSection(out);
}

bool RuledSurfaceScreen::isOnScreenSection(const Point<double, 3>& p) const {
    const IntersectionSet hits = intersectWithExtrapolation(p, p + Point<double, 3>(0.0, 1.0, 0.0), true);
    // The ray starts at p, so its hit has to coincide with p for p to lie on the surface. The UV
    // test then allows 1e-6 beyond each border for rounding.
    if (hits.empty() || (hits.first().point - p).length() > 1e-6)
        return false;
    const Point<double, 2> uv = mapInto2D(hits.first().point, true);
    return -1e-6 < uv.x && uv.x < 1.000001 && -1e-6 < uv.y && uv.y < 1.000001;
}

Point<double, 3> RuledSurfaceScreen::getScreenNormal(const Point<double, 3>& p) const {
    if (std::abs(m_topSpan) > kHalfTurnLimit || std::abs(m_bottomSpan) > kHalfTurnLimit)
        LOG4CXX_WARN(log,
                     "getScreenNormal for ruled surface screen might not work if the angle of curvature is "
                     "more that 180 degrees");

    // Height alone gives v, as both arcs are level: with arcs at z = 1 and z = -1, a point at z =
    // 0.5 has v = 0.25.
    const double v = (p.z - m_topCenter.z) / (m_bottomCenter.z - m_topCenter.z);

    // The arc parameter whose joining line holds p: the signed size of the cross product of
    // the directions to p and along the line changes sign there.
    const auto offLine = [&](double s) {
        const Point<double, 3> bottom = alongBottomCurve(s);
        const Point<double, 3> c = unit(p - bottom).cross(unit(alongTopCurve(s) - bottom));
        return c.y > 0.0 ? c.length() : -c.length();
    };
    // The search stays within the arcs, 0..1, unlike the wider range of
    // intersectWithExtrapolation(). It ends after 17 halvings, when the interval is about 7.6e-6;
    // the limit of 200 is only a backstop.
    double low = 0.0;
    double high = 1.0;
    double s = 0.5;
    for (int step = 0; step < 200; ++step) {
        s = (low + high) / 2;
        if (offLine(s) <= 0.0)
            low = s;
        else
            high = s;
        if (high - low <= 1e-5)
            break;
    }

    Point<double, 3> onSurface;
    // Has to pass true: the section test would cast a ray, which asks for the normal of its hit
    // and so comes back to this method without end.
    mapInto3D(Point<double, 2>(s, v), onSurface, true);
    // The first comparison is negated so that a NaN counts as a failure. The second accepts a
    // distance below 1% of the width, such as 0.04 on a screen 4 wide.
    if (!(offLine(s) <= 2.0) || (p - onSurface).length() / m_width >= 0.01) {
        LOG4CXX_WARN(log, Common::wideToUtf8(formatWString(L"couldn't find solution for getScreenNormal at : %f %f %f",
                                                           p.x, p.y, p.z)));
        return {};
    }

    // The tangent along u at height v is the blend of both arcs' derivatives; crossed with the
    // joining line it gives the normal of the surface.
    const Point<double, 3> tangent = alongTopCurveDerivative(s) * (1 - v) + alongBottomCurveDerivative(s) * v;
    const Point<double, 3> line = alongBottomCurve(s) - alongTopCurve(s);
    const Point<double, 3> n = unit(line.cross(tangent));
    const Point<double, 3> axis = m_topCenter + (m_bottomCenter - m_topCenter) * v;
    // The cross product's sign depends on the parameter directions, so the normal is turned to
    // point away from the line through the two arc centres.
    return (p - axis).dot(n) > 0.0 ? n : -n;
}

void RuledSurfaceScreen::sampleHorizontally(double v, double uStart, double uEnd, int count, int row,
                                            ScreenSampleMap& samples, bool extrapolate) const {
    // The step divides by count - 1, so two samples are the least. Both ends are included: 0 to 1
    // with 5 samples gives 0, 0.25, 0.5, 0.75 and 1.
    if (count < 2)
        return;
    for (int i = 0; i < count; ++i) {
        const double u = uStart + (uEnd - uStart) * i / (count - 1);
        Point<double, 3> out;
        // A point off the screen section gets no entry, so the column numbers in a row may have
        // gaps.
        if (mapInto3D(Point<double, 2>(u, v), out, extrapolate))
            samples[Point<int, 2>(i, row)] = out;
    }
}

// The points come column by column: the one at column i, row j has index i x rows + j. Both
// borders are included.
std::vector<Point<double, 3>> RuledSurfaceScreen::getDefaultCalibrationPoints(int columns, int rows) const {
    std::vector<Point<double, 3>> points;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            Point<double, 3> out;
            mapInto3D(Point<double, 2>(static_cast<double>(i) / (columns - 1), static_cast<double>(j) / (rows - 1)),
                      out, true);
            points.push_back(out);
        }
    }
    return points;
}

// Samples the surface on a grid of 100 x 100 points, borders included, with one normal per point.
// The output vectors are appended to, not cleared; normals and vertices have to keep the same
// order, j running fastest.
void RuledSurfaceScreen::generateGeometry(Point<double, 3>& eye, std::vector<int>& indices,
                                          std::vector<Point<double, 3>>& vertices,
                                          std::vector<Point<double, 3>>& normals) const {
    constexpr int kSize = 100;
    const double size = std::max(m_width / 2, m_height / 2);
    eye = {0.0, size * ScreenMath::eyeDistanceFactor(size), 0.0};

    std::vector<Point<double, 3>> grid;
    grid.reserve(kSize * kSize);
    for (int i = 0; i < kSize; ++i) {
        for (int j = 0; j < kSize; ++j) {
            Point<double, 3> out;
            mapInto3D(Point<double, 2>(i / 99.0, j / 99.0), out, true);
            grid.push_back(out);
        }
    }
    const auto at = [&grid](int i, int j) { return grid[static_cast<std::size_t>(i * kSize + j)]; };
    for (int i = 0; i < kSize; ++i) {
        for (int j = 0; j < kSize; ++j) {
            // Differences to the next sample, or from the previous one at the last row and column,
            // where there is no next.
            const Point<double, 3> du = i == kSize - 1 ? at(99, j) - at(98, j) : at(i + 1, j) - at(i, j);
            const Point<double, 3> dv = j == kSize - 1 ? at(i, 99) - at(i, 98) : at(i, j + 1) - at(i, j);
            // In the middle of the screen du points to +x and dv to -z, so this order of the
            // product gives a normal towards -y.
            normals.push_back(unit(unit(dv).cross(unit(du))));
        }
    }
    vertices.insert(vertices.end(), grid.begin(), grid.end());
    appendGridTriangles(indices, kSize);
}

bool RuledSurfaceScreen::isPlanar() const {
    return false;
}

bool RuledSurfaceScreen::hasParameterization() const {
    return true;
}

// The heights of the two centres cancel, so the eye point is at x = 0 and z = 0, with y the mean
// of both centres.
Point<double, 3> RuledSurfaceScreen::getEyepoint() const {
    return (m_topCenter + m_bottomCenter) / 2.0;
}

Point<double, 3> RuledSurfaceScreen::getCenterOfScreenHeading() const {
    return {0.0, 1.0, 0.0};
}

// One corner is enough: the four lie at (+-width / 2, 0, +-height / 2), evenly around an eye point
// on the y axis. A half-circle screen 2 wide and 2 high gives 90 degrees.
double RuledSurfaceScreen::getMaxAngleFromHeading() const {
    const Point<double, 3> heading = unit(getCenterOfScreenHeading());
    const Point<double, 3> corner(m_width / 2, 0.0, m_height / 2);
    return std::acos(heading.dot(unit(corner - getEyepoint())));
}

bool RuledSurfaceScreen::isValid() const {
    return m_width >= 0.0;
}

// The six inputs are enough, since the other geometry values are derived from them in reset().
ScreenDataHash RuledSurfaceScreen::getUniqueDataHash() const {
    return hashDoubles({m_width, m_height, m_minTheta, m_maxTheta, m_minPhi, m_maxPhi});
}

ScreenDataHash RuledSurfaceScreen::calcUniqueDataHash(IScreenConfig* config) {
    return hashDoubles({config->getHeight(), config->getWidth(), config->getMinTheta(), config->getMaxTheta(),
                        config->getMinPhi(), config->getMaxPhi()});
}

ScreenDataHash RuledSurfaceScreen::calcUniqueDataHash(const RuledSurfaceScreenParams& p) {
    return hashDoubles({p.width, p.height, p.minTheta, p.maxTheta, p.minPhi, p.maxPhi});
}

void RuledSurfaceScreen::getBounds(Point<double, 3>* /*min*/, Point<double, 3>* /*max*/) const {}

}  // namespace PlyraScreen
