/*
 * Holds one blended edge of an image as a white and a black curve, plus the brightness and
 * sharpness that shape the drop-off between 0 and 1. New edges get straight curves along the
 * border nearest a start position. Editing goes through getBestPos, which finds the nearest
 * sampled place on either curve when the caller names none. Either curve may be null, and the
 * methods that use the curves check for that.
 */
#include "PlyraControl/blend/EdgeBlend.h"

#include "PlyraControl/blend/EdgeImage.h"
#include "PlyraControl/blend/XmlValues.h"
#include "Common/Numbers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

using PlyraMasking::MaskCurve;

log4cxx::LoggerPtr EdgeBlend::log = log4cxx::Logger::getLogger("Plyra.PlyraControl.EdgeBlend");
// Atomic, so edges constructed on different threads get different ids; relaxed order is enough
// because nothing else is synchronised through the counter.
std::atomic<std::uint64_t> EdgeBlend::m_nextId{1};

namespace {

// Passes on the pointers the curve returns rather than copies of the points; a null curve gives an
// empty list.
std::vector<Point<double, 2>*> pointsOf(const MaskCurve* curve) {
    std::vector<Point<double, 2>*> points;
    if (!curve)
        return points;
    for (int i = 0; i < curve->numPoints(); ++i)
        points.push_back(curve->getPos(i));
    return points;
}

}  // namespace

// The start lies on the left border at mid-height, so an image of positive size gets its blend
// there: at 1920 by 1080, three black points at x 0 and three white ones at x 480.
EdgeBlend::EdgeBlend(int width, int height)
    : m_whiteCurve(std::make_unique<MaskCurve>()), m_blackCurve(std::make_unique<MaskCurve>()), m_width(width),
      m_height(height), m_id(m_nextId.fetch_add(1, std::memory_order_relaxed)) {
    setInitialCurves({0.0, height * 0.5}, {3, 3});
}

// Clones the curves, so editing the copy leaves the source alone, but keeps the id: a copy counts
// as the same edge.
EdgeBlend::EdgeBlend(const EdgeBlend& other)
    : m_whiteCurve(other.m_whiteCurve ? std::make_unique<MaskCurve>(*other.m_whiteCurve) : nullptr),
      m_blackCurve(other.m_blackCurve ? std::make_unique<MaskCurve>(*other.m_blackCurve) : nullptr),
      m_sharpness(other.m_sharpness), m_brightness(other.m_brightness), m_width(other.m_width),
      m_height(other.m_height), m_id(other.m_id) {}

EdgeBlend& EdgeBlend::operator=(const EdgeBlend& other) {
    if (this != &other) {
        // The copying that can throw happens before any member changes. After the swaps the old
        // curves are destroyed with the local copy.
        EdgeBlend copy(other);
        std::swap(m_whiteCurve, copy.m_whiteCurve);
        std::swap(m_blackCurve, copy.m_blackCurve);
        m_sharpness = other.m_sharpness;
        m_brightness = other.m_brightness;
        m_width = other.m_width;
        m_height = other.m_height;
        m_id = other.m_id;
    }
    return *this;
}

EdgeBlend::~EdgeBlend() = default;

// With these values dropOff has no brightness bend and gives 2x² up to the middle, mirrored above
// it: 0.25 gives 0.125 and 0.75 gives 0.875.
void EdgeBlend::resetDropOffCurve() {
    m_brightness = 1.0;
    m_sharpness = 2.0;
}

void EdgeBlend::setSharpness(double sharpness) {
    m_sharpness = sharpness;
}

void EdgeBlend::setBrightness(double brightness) {
    // dropOff divides by the brightness, so zero must not get through; the negated comparison also
    // catches NaN.
    if (!(brightness > 0.0) || !std::isfinite(brightness)) {
        LOG4CXX_WARN(log, "EdgeBlend::setBrightness: brightness must be positive and finite, "
                              << Common::numberToString(brightness) << " is taken as 1");
        brightness = 1.0;
    }
    m_brightness = brightness;
}

// Takes ownership and deletes the curve held before, so the argument must be heap-allocated and
// owned by nobody else. Null removes the curve.
void EdgeBlend::setWhiteCurve(MaskCurve* curve) {
    m_whiteCurve.reset(curve);
}

void EdgeBlend::setBlackCurve(MaskCurve* curve) {
    m_blackCurve.reset(curve);
}

void EdgeBlend::setInitialCurves(Point<double, 2> start, Point<int, 2> counts) {
    const double w = m_width;
    const double h = m_height;
    // At least two points are needed, because fill divides by count - 1 and places one point at
    // each end.
    const int nx = std::max(counts.x, 2);
    const int ny = std::max(counts.y, 2);
    const double left = start.x;
    const double top = start.y;
    const double bottom = h - start.y;
    const double right = w - start.x;

    auto black = std::make_unique<MaskCurve>();
    auto white = std::make_unique<MaskCurve>();
    black->setName(L"black");
    white->setName(L"white");
    auto fill = [&](int count, auto blackAt, auto whiteAt) {
        for (int i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / (count - 1);
            black->addPoint(t, blackAt(t));
            white->addPoint(t, whiteAt(t));
        }
    };
    // The four distances decide the border. At 1920 by 1080 a start of (1000, 1000) is 80 from the
    // bottom and at least 920 from the others, so black runs along y 1080 and white along y 810.
    // The left border must be strictly nearest: the corner (0, 0) ties and goes to the top.
    if (left < top && left < bottom && left < right) {
        fill(
            ny,
            [&](double t) {
                return Point<double, 2>{0.0, h * t};
            },
            [&](double t) {
                return Point<double, 2>{w * 0.25, h * t};
            });
    } else if (top > bottom && right > bottom) {
        fill(
            nx,
            [&](double t) {
                return Point<double, 2>{w * t, h};
            },
            [&](double t) {
                return Point<double, 2>{w * t, h * 0.75};
            });
    } else if (right > top) {
        fill(
            nx,
            [&](double t) {
                return Point<double, 2>{w * t, 0.0};
            },
            [&](double t) {
                return Point<double, 2>{w * t, h * 0.25};
            });
    } else {
        fill(
            ny,
            [&](double t) {
                return Point<double, 2>{w, h * t};
            },
            [&](double t) {
                return Point<double, 2>{w * 0.75, h * t};
            });
    }
    // Replaced only once both new curves are complete, so an exception while filling them leaves
    // the old pair in place.
    m_blackCurve = std::move(black);
    m_whiteCurve = std::move(white);
}

Point<double, 2> EdgeBlend::evalWhite(double t) const {
    return m_whiteCurve ? m_whiteCurve->eval(t) : Point<double, 2>{0.0, 0.0};
}

Point<double, 2> EdgeBlend::evalBlack(double t) const {
    return m_blackCurve ? m_blackCurve->eval(t) : Point<double, 2>{0.0, 0.0};
}

std::vector<Point<double, 2>*> EdgeBlend::getWhiteCtrlPts() const {
    return pointsOf(m_whiteCurve.get());
}

std::vector<Point<double, 2>*> EdgeBlend::getBlackCtrlPts() const {
    return pointsOf(m_blackCurve.get());
}

// Tries 101 evenly spaced parameters on each curve, so the answer is the nearest sample, not the
// exact foot point. The strict comparison keeps the first of equal distances, white before black
// at the same parameter. Without any curve it returns null and leaves t and q untouched, so
// callers initialise them.
MaskCurve* EdgeBlend::getBestPos(Point<double, 2> p, double& t, Point<double, 2>& q) const {
    double best = FLT_MAX;
    MaskCurve* bestCurve = nullptr;
    for (int i = 0; i <= 100; ++i) {
        const double sampleT = i * 0.01;
        for (MaskCurve* curve : {m_whiteCurve.get(), m_blackCurve.get()}) {
            if (!curve)
                continue;
            const Point<double, 2> sample = curve->eval(sampleT);
            const double distance = (sample - p).length();
            if (distance < best) {
                best = distance;
                bestCurve = curve;
                t = sampleT;
                q = sample;
            }
        }
    }
    return bestCurve;
}

Point<double, 2>* EdgeBlend::addPoint(Point<double, 2> p, int curve, double t) {
    MaskCurve* named = curve == BlackCurve ? m_blackCurve.get() : (curve == WhiteCurve ? m_whiteCurve.get() : nullptr);
    // A named curve takes p itself at t. Otherwise, also for a NaN t, p only selects the place:
    // the new point goes onto the nearest sample.
    if (named && t >= 0.0 && t <= 1.0)
        return named->addPoint(t, p);
    double bestT = 0.0;
    Point<double, 2> bestPosition;
    MaskCurve* best = getBestPos(p, bestT, bestPosition);
    return best ? best->addPoint(bestT, bestPosition) : nullptr;
}

void EdgeBlend::deletePoint(Point<double, 2>* point) {
    if (m_whiteCurve)
        m_whiteCurve->deletePoint(point);
    if (m_blackCurve)
        m_blackCurve->deletePoint(point);
}

// The -1 for a point on neither curve must not be passed on to getT, which throws for it.
int EdgeBlend::getCurve(const Point<double, 2>* point) const {
    if (m_blackCurve && m_blackCurve->isPointOnCurve(point))
        return BlackCurve;
    if (m_whiteCurve && m_whiteCurve->isPointOnCurve(point))
        return WhiteCurve;
    return -1;
}

// A missing curve gives -1, outside the 0 to 1 range that addPoint accepts as a parameter.
double EdgeBlend::getT(const Point<double, 2>* point, int curve) const {
    if (curve == WhiteCurve)
        return m_whiteCurve ? m_whiteCurve->getT(point) : -1.0;
    if (curve == BlackCurve)
        return m_blackCurve ? m_blackCurve->getT(point) : -1.0;
    throw std::runtime_error("Not implemented");
}

Point<double, 2> EdgeBlend::getClosestPointOnEdge(Point<double, 2> p) const {
    double t = 0.0;
    Point<double, 2> q;
    getBestPos(p, t, q);
    return q;
}

double EdgeBlend::dropOff(double x, double brightness, double sharpness) {
    const double b = brightness;
    const double a = sharpness;
    // This cubic keeps 0 and 1 fixed and has slope b at 0 and 1/b at 1, so brightness 2 lifts 0.5
    // to 0.6875. The brightness must not be 0.
    const double y = b * x + (3.0 - 2.0 * b - 1.0 / b) * x * x + (b - 2.0 + 1.0 / b) * x * x * x;
    // The second stage works on the lower half and mirrors it, so the curve is symmetric about
    // 0.5. Both halves meet there at 0.5 with slope a; at the ends the slope is 0.
    const double m = y <= 0.5 ? y : 1.0 - y;
    const double d = (6.0 - 2.0 * a) * m * m + (4.0 * a - 8.0) * m * m * m;
    const double result = y <= 0.5 ? d : 1.0 - d;
    // Strong settings overshoot: sharpness 8 with y 0.25 gives -0.25, which becomes 0.
    return PlyraControl::XmlValues::clampNaNSafe(result, 0.0, 1.0);
}

double EdgeBlend::getDropOffForDisplay(double x) const {
    return dropOff(x, m_brightness, m_sharpness);
}

// Mirrors the existing curves about the middle of the image, so edited shapes survive; both flags
// together amount to a half turn.
void EdgeBlend::mirrorPosition(bool vertical, bool horizontal) {
    for (MaskCurve* curve : {m_whiteCurve.get(), m_blackCurve.get()}) {
        if (!curve)
            continue;
        if (vertical)
            curve->mirrorVert(m_height * 0.5);
        if (horizontal)
            curve->mirrorHoriz(m_width * 0.5);
    }
}

std::unique_ptr<GrayscaleImage> EdgeBlend::createImage() const {
    return std::make_unique<EdgeImage>(this);
}

const std::wstring& EdgeBlend::edgeBlendTag() {
    // Built on the first call, so it does not depend on the initialisation order of statics in
    // other source files.
    static const std::wstring tag = L"EdgeBlend";
    return tag;
}
