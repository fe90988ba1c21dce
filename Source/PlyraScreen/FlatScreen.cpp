/*
 * Models a flat screen as a rectangle in the plane y = 0. The corners are derived from width and
 * height, so the constructors here, deserialize and updateGeometry all finish in reset. Points go
 * to UV by scaling x and z, and come back by blending between the corners. Ray queries first meet
 * the endless plane, and intersect then keeps the hit only if isOnScreenSection accepts it.
 */
#include "PlyraScreen/FlatScreen.h"

#include "PlyraScreen/ParameterElements.h"
#include "PlyraScreen/ScreenMath.h"
#include <algorithm>
#include <cmath>

namespace PlyraScreen {

namespace {
constexpr double kTolerance = 1e-6;
const Point<double, 3> kNormal(0.0, -1.0, 0.0);
}  // namespace

FlatScreen::FlatScreen() {
    reset(-1.0, -1.0);
}

FlatScreen::FlatScreen(double width, double height) {
    reset(width, height);
}

FlatScreen::FlatScreen(IScreenConfig* config) {
    reset(config->getWidth(), config->getHeight());
}

FlatScreen::~FlatScreen() = default;

const std::string& FlatScreen::type() {
    static const std::string name = "class FlatScreen";
    return name;
}

const std::string& FlatScreen::getType() const {
    return type();
}

void FlatScreen::reset(double width, double height) {
    m_width = width;
    m_height = height;
    m_topLeft = {-width / 2, 0.0, height / 2};
    m_topRight = {width / 2, 0.0, height / 2};
    m_bottomLeft = {-width / 2, 0.0, -height / 2};
    m_bottomRight = {width / 2, 0.0, -height / 2};
}

void FlatScreen::updateGeometry(IScreenConfig* config) {
    reset(config->getWidth(), config->getHeight());
}

void FlatScreen::serialize(std::wostream& stream, int indent) {
    ParameterElements::write(stream, indent, getType(), {{L"Screen_Width", &m_width}, {L"Screen_Height", &m_height}});
}

void FlatScreen::deserialize(xercesc::DOMNode* node) {
    ParameterElements::read(node, {{L"Screen_Width", &m_width}, {L"Screen_Height", &m_height}});
    // The size members have just been overwritten, but the corners still belong to the old size
    // until this call.
    reset(m_width, m_height);
}

IntersectionSet FlatScreen::intersectWithExtrapolation(const Point<double, 3>& from,
                                                       const Point<double, 3>& through) const {
    const Point<double, 3> d = through - from;
    const double den = d.dot(kNormal);
    // d is not normalised, so den is simply -d.y; below the tolerance the ray counts as parallel
    // to the plane and gives no hit.
    if (std::abs(den) < kTolerance)
        return {};
    // The plane passes through the origin, so no offset term is needed. From (0, -2, 0) through
    // (0, -1, 0), den is -1 and t is -2 / -1 = 2, which lands on (0, 0, 0).
    const double t = -from.dot(kNormal) / den;  // also behind the start
    Intersection hit;
    hit.point = from + d * t;
    hit.side = ScreenMath::sign(den);
    return IntersectionSet(hit);
}

IntersectionSet FlatScreen::intersect(const Point<double, 3>& from, const Point<double, 3>& through) const {
    IntersectionSet hits = intersectWithExtrapolation(from, through);
    if (!hits.empty() && isOnScreenSection(hits.first().point))
        return hits;
    return {};
}

IntersectionSet FlatScreen::intersectExtrapolatedWithSpecifiedNormal(const Point<double, 3>& from,
                                                                     const Point<double, 3>& through,
                                                                     int /*side*/) const {
    return intersectWithExtrapolation(from, through);
}

bool FlatScreen::isOnScreenSection(const Point<double, 3>& p) const {
    const double halfW = m_width / 2;
    const double halfH = m_height / 2;
    // Points off the plane fail first. The edges then reach out by the tolerance: on a width of 4,
    // an x of 2.0000005 still counts and 2.00001 does not.
    if (std::abs(p.y) > kTolerance)
        return false;
    if (p.x < -halfW - kTolerance || p.x > halfW + kTolerance)
        return false;
    if (p.z < -halfH - kTolerance || p.z > halfH + kTolerance)
        return false;
    return true;
}

Point<double, 3> FlatScreen::getScreenNormal(const Point<double, 3>& /*p*/) const {
    return kNormal;
}

Point<double, 2> FlatScreen::mapInto2D(const Point<double, 3>& p, bool /*extrapolate*/) const {
    return {(m_width / 2 + p.x) / m_width, (m_height / 2 - p.z) / m_height};
}

// Undoes mapInto2D: v picks a point on the left and right edges, and u blends between them. out is
// written even when the result is false.
bool FlatScreen::mapInto3D(const Point<double, 2>& uv, Point<double, 3>& out, bool extrapolate) const {
    const Point<double, 3> left = m_topLeft + (m_bottomLeft - m_topLeft) * uv.y;
    const Point<double, 3> right = m_topRight + (m_bottomRight - m_topRight) * uv.y;
    out = left + (right - left) * uv.x;
    return extrapolate || isOnScreenSection(out);
}

// The lambda repeats the blend of mapInto3D, so both must change together for row samples and
// single points to agree.
void FlatScreen::sampleHorizontally(double v, double uStart, double uEnd, int count, int row, ScreenSampleMap& samples,
                                    bool extrapolate) const {
    sampleParametricRow(v, uStart, uEnd, count, row, samples, extrapolate, [this](double u, double vv) {
        const Point<double, 3> left = m_topLeft + (m_bottomLeft - m_topLeft) * vv;
        const Point<double, 3> right = m_topRight + (m_bottomRight - m_topRight) * vv;
        return left + (right - left) * u;
    });
}

// Runs column by column, top to bottom. Dividing by the count minus one puts the outer points on
// the edges: 3 columns on a width of 4 give x = -2, 0, 2.
std::vector<Point<double, 3>> FlatScreen::getDefaultCalibrationPoints(int columns, int rows) const {
    std::vector<Point<double, 3>> points;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
            points.emplace_back(m_width * i / (columns - 1) - m_width / 2, 0.0,
                                m_height / 2 - m_height * j / (rows - 1));
    return points;
}

void FlatScreen::generateGeometry(Point<double, 3>& eye, std::vector<int>& indices,
                                  std::vector<Point<double, 3>>& vertices,
                                  std::vector<Point<double, 3>>& normals) const {
    const double size = std::max(m_width, m_height);
    eye = {0.0, size * ScreenMath::eyeDistanceFactor(size), 0.0};
    // Both triangles run counter-clockwise as seen from the -y side, in keeping with kNormal. The
    // numbers follow the corner order inserted below.
    indices.assign({0, 2, 1, 1, 2, 3});
    vertices.insert(vertices.end(), {m_topLeft, m_topRight, m_bottomLeft, m_bottomRight});
    normals.insert(normals.end(), 4, kNormal);
}

bool FlatScreen::isPlanar() const {
    return true;
}

bool FlatScreen::hasParameterization() const {
    return true;
}

Point<double, 3> FlatScreen::getEyepoint() const {
    return {0.0, -std::max(m_width, m_height) / 2, 0.0};
}

Point<double, 3> FlatScreen::getCenterOfScreenHeading() const {
    return {0.0, 1.0, 0.0};
}

double FlatScreen::getMaxAngleFromHeading() const {
    return std::atan2(std::sqrt(m_width * m_width + m_height * m_height), std::max(m_width, m_height) / 2);
}

bool FlatScreen::isValid() const {
    return m_width >= 0.0;
}

// Must hash the same values in the same order as both calcUniqueDataHash overloads, so that a
// screen and the parameters describing it give equal hashes.
ScreenDataHash FlatScreen::getUniqueDataHash() const {
    return hashDoubles({m_width, m_height});
}

ScreenDataHash FlatScreen::calcUniqueDataHash(const FlatScreenParams& params) {
    return hashDoubles({params.width, params.height});
}

ScreenDataHash FlatScreen::calcUniqueDataHash(IScreenConfig* config) {
    return hashDoubles({config->getWidth(), config->getHeight()});
}

void FlatScreen::getBounds(Point<double, 3>* min, Point<double, 3>* max) const {
    if (!min || !max)
        return;
    *min = {m_topLeft.x, 0.0, m_bottomRight.z};
    *max = {m_bottomRight.x, 0.0, m_topLeft.z};
}

}  // namespace PlyraScreen
