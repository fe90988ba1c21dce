#include "PlyraControl/blend/EdgeImage.h"

#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/blend/XmlValues.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kTolerance = 1e-7;
constexpr double kUpper = 1.0000001;

double cross(const Point<double, 2>& a, const Point<double, 2>& b) {
    return a.x * b.y - a.y * b.x;
}

}  // namespace

EdgeQuad::EdgeQuad(const Point<double, 2>& b0, const Point<double, 2>& b1, const Point<double, 2>& w0,
                   const Point<double, 2>& w1)
    : blackStart(b0), blackEnd(b1),
      slope(b1.x - b0.x == 0.0 ? std::numeric_limits<double>::infinity() : (b1.y - b0.y) / (b1.x - b0.x)),
      maxX(std::max(std::max(b0.x, b1.x), std::max(w0.x, w1.x)) + kTolerance),
      maxY(std::max(std::max(b0.y, b1.y), std::max(w0.y, w1.y)) + kTolerance),
      minX(std::min(std::min(b0.x, b1.x), std::min(w0.x, w1.x)) - kTolerance),
      minY(std::min(std::min(b0.y, b1.y), std::min(w0.y, w1.y)) - kTolerance), across(w0 - b0), along(b1 - b0),
      bend(b0 - w0 - b1 + w1), crossAcrossBend(cross(across, bend)), crossAcrossAlong(cross(across, along)),
      positive(crossAcrossAlong > 0.0) {}

double EdgeQuad::uOf(double v, const Point<double, 2>& q) const {
    const double e = v * bend.y + along.y;
    if (std::fabs(e) > kTolerance)
        return (-v * across.y - q.y) / e;
    const double e2 = v * bend.x + along.x;
    if (std::fabs(e2) < kTolerance)
        return 0.0;
    return (-v * across.x - q.x) / e2;
}

bool EdgeQuad::contains(const Point<double, 2>& p, double& v) const {
    if (p.x < minX || p.y < minY || p.x > maxX || p.y > maxY)
        return false;
    const Point<double, 2> q = blackStart - p;
    const double a2 = crossAcrossBend;
    const double a1 = crossAcrossAlong + q.x * bend.y - q.y * bend.x;
    const double a0 = q.x * along.y - q.y * along.x;
    auto inRange = [](double value) { return -kTolerance < value && value < kUpper; };

    if (std::fabs(a2) < kTolerance) {
        if (std::fabs(a1) < kTolerance)
            return false;
        const double candidate = -a0 / a1;
        if (candidate < -kTolerance || candidate > kUpper)
            return false;
        if (!inRange(uOf(candidate, q)))
            return false;
        v = candidate;
        return true;
    }
    const double discriminant = a1 * a1 - 4.0 * a2 * a0;
    if (discriminant < -kTolerance)
        return false;
    const double r = discriminant < kTolerance ? 0.0 : std::sqrt(discriminant);
    for (const double candidate : {(r - a1) / (2.0 * a2), (-a1 - r) / (2.0 * a2)}) {
        if (inRange(uOf(candidate, q)) && inRange(candidate)) {
            v = candidate;
            return true;
        }
    }
    return false;
}

std::vector<Point<double, 2>> EdgeImage::resampleCurve(const PlyraMasking::MaskCurve& curve) {
    constexpr int kSegments = 30;
    constexpr int kSamples = 100;
    Point<double, 2> samples[kSegments + 1];
    double lengths[kSegments + 1];
    for (int i = 0; i <= kSegments; ++i) {
        samples[i] = curve.eval(static_cast<double>(i) / kSegments);
        lengths[i] = i == 0 ? 0.0 : lengths[i - 1] + (samples[i] - samples[i - 1]).length();
    }
    const double total = lengths[kSegments];
    std::vector<Point<double, 2>> points;
    points.reserve(kSamples + 1);
    int j = 0;
    for (int k = 0; k <= kSamples; ++k) {
        const double s = (static_cast<double>(k) / kSamples) * total;
        while (j + 1 < kSegments && s > lengths[j + 1])
            ++j;
        const double span = lengths[j + 1] - lengths[j];
        const double fraction = span > 0.0 ? (s - lengths[j]) / span : 0.0;
        points.push_back(curve.eval((j + fraction) / kSegments));
    }
    return points;
}

EdgeImage::EdgeImage(const EdgeBlend* edgeBlend)
    : NonIterativeImage(edgeBlend->getScreenWidth(), edgeBlend->getScreenHeight()),
      m_edgeBlend(std::make_unique<EdgeBlend>(*edgeBlend)) {
    const double sharpness = m_edgeBlend->getSharpness();
    const double brightness = m_edgeBlend->getBrightness();
    m_sharpnessCubic = 4.0 * sharpness - 8.0;
    m_sharpnessSquare = 6.0 - 2.0 * sharpness;
    m_brightnessCubic = brightness - 2.0 + 1.0 / brightness;
    m_brightnessSquare = 3.0 - 2.0 * brightness - 1.0 / brightness;
    m_brightnessLinear = brightness;

    const PlyraMasking::MaskCurve empty;
    const auto* blackCurve = m_edgeBlend->getBlackCurve();
    const auto* whiteCurve = m_edgeBlend->getWhiteCurve();
    const std::vector<Point<double, 2>> black = resampleCurve(blackCurve ? *blackCurve : empty);
    const std::vector<Point<double, 2>> white = resampleCurve(whiteCurve ? *whiteCurve : empty);
    m_quads.reserve(100);
    int vote = 0;
    for (std::size_t i = 0; i + 1 < black.size(); ++i) {
        m_quads.emplace_back(black[i], black[i + 1], white[i], white[i + 1]);
        vote += m_quads.back().positive ? 1 : -1;
    }

    const double width = getHSize();
    const double height = getVSize();
    const Point<double, 2> e = vote > 0 ? black.back() : black.front();
    const Point<double, 2> f = vote > 0 ? black.front() : black.back();
    m_closingYA = -1.0;
    m_closingYB = height + 1.0;
    bool eOnLeft = false;
    bool fOnLeft = false;
    if (e.x < kTolerance) {
        m_closingYA = e.y;
        eOnLeft = true;
    }
    if (f.x < kTolerance) {
        m_closingYB = f.y;
        fOnLeft = true;
    }
    if (!eOnLeft && !fOnLeft &&
        std::atan2(e.y - height / 2.0, e.x - width / 2.0) > std::atan2(f.y - height / 2.0, f.x - width / 2.0)) {
        m_closingYA = height;
        m_closingYB = 0.0;
    }
}

EdgeImage::~EdgeImage() = default;

bool EdgeImage::isBeyondBlackCurve(double x, double y) const {
    bool beyond = (y < m_closingYA && y < m_closingYB) || (y > m_closingYA && y > m_closingYB);
    if (m_closingYA > m_closingYB)
        beyond = !beyond;
    for (const EdgeQuad& quad : m_quads) {
        const bool startAbove = quad.blackStart.y > y;
        const bool endAbove = quad.blackEnd.y > y;
        if (startAbove == endAbove)
            continue;
        bool crossesLeft;
        if (x > quad.blackStart.x && x > quad.blackEnd.x)
            crossesLeft = true;
        else if (x < quad.blackStart.x && x < quad.blackEnd.x)
            crossesLeft = false;
        else
            crossesLeft = x > (y - quad.blackStart.y) / quad.slope + quad.blackStart.x;
        if (crossesLeft)
            beyond = !beyond;
    }
    return beyond;
}

float EdgeImage::getLatticeValue(float xf, float yf) const {
    const double x = xf;
    const double y = yf;
    if (isBeyondBlackCurve(x, y))
        return 0.0f;
    const Point<double, 2> p{x, y};
    for (const EdgeQuad& quad : m_quads) {
        double v = 0.0;
        if (!quad.contains(p, v))
            continue;
        const double level = ((m_brightnessCubic * v + m_brightnessSquare) * v + m_brightnessLinear) * v;
        const double m = level <= 0.5 ? level : 1.0 - level;
        double d = (m_sharpnessCubic * m + m_sharpnessSquare) * m * m;
        if (level > 0.5)
            d = 1.0 - d;
        return static_cast<float>(PlyraControl::XmlValues::clampNaNSafe(d, 0.0, 1.0));
    }
    return 1.0f;
}
