/*
 * Stores control points sorted by t, each in its own heap object so that its address can serve as
 * its identity, and interpolates between them. Evaluation picks the segment around t, derives
 * slopes from the neighbouring points and blends them with cubic Hermite weights. The last segment
 * ends at t = 1 on the first point of the next curve, which is neither owned nor written out;
 * whoever holds the curves must link them again after reading and keep the successor alive.
 */
#include "PlyraControl/blend/MaskCurve.h"

#include "PlyraControl/blend/XmlValues.h"
#include "Common/Numbers.h"
#include "Common/Tokens.h"
#include "Common/XmlText.h"

#include <iterator>

namespace PlyraMasking {

MaskCurve::MaskCurve() = default;

// The points are duplicated but the next pointer is shared, so the copy closes on the same
// successor as the original until setNextCurve() is called.
MaskCurve::MaskCurve(const MaskCurve& other) : m_nextCurve(other.m_nextCurve), m_name(other.m_name) {
    for (const auto& [t, point] : other.m_points)
        m_points.emplace(t, std::make_unique<Point<double, 2>>(*point));
}

MaskCurve& MaskCurve::operator=(const MaskCurve& other) {
    if (this != &other) {
        MaskCurve copy(other);
        // The former point objects are destroyed with the local copy, so pointers to them end
        // here.
        m_points.swap(copy.m_points);
        m_nextCurve = other.m_nextCurve;
        m_name = other.m_name;
    }
    return *this;
}

MaskCurve::~MaskCurve() = default;

Point<double, 2>* MaskCurve::addPoint(double t, const Point<double, 2>& p) {
    auto point = std::make_unique<Point<double, 2>>(p);
    Point<double, 2>* result = point.get();
    m_points[t] = std::move(point);
    return result;
}

void MaskCurve::deletePoint(const Point<double, 2>* point) {
    // With fewer than two points there is nothing to delete, and the iterator steps below would
    // leave the map.
    if (!point || m_points.size() < 2)
        return;
    // With a next curve the last stored point is interior, since the successor supplies the end.
    // Without one it is the end itself and is excluded: two points then leave the loop nothing to
    // visit.
    auto last = m_nextCurve ? m_points.end() : std::prev(m_points.end());
    for (auto it = std::next(m_points.begin()); it != last; ++it) {
        if (it->second.get() == point) {
            m_points.erase(it);
            return;
        }
    }
}

Point<double, 2>* MaskCurve::getPos(int i) const {
    if (i < 0 || i >= numPoints())
        return nullptr;
    return std::next(m_points.begin(), i)->second.get();
}

double MaskCurve::getT(int i) const {
    if (i < 0 || i >= numPoints())
        return 1.0;
    return std::next(m_points.begin(), i)->first;
}

double MaskCurve::getT(const Point<double, 2>* point) const {
    for (const auto& [t, p] : m_points) {
        if (p.get() == point)
            return t;
    }
    return -1.0;
}

int MaskCurve::numPoints() const {
    return static_cast<int>(m_points.size());
}

bool MaskCurve::isPointOnCurve(const Point<double, 2>* point) const {
    if (!point)
        return false;
    for (const auto& entry : m_points) {
        if (entry.second.get() == point)
            return true;
    }
    return m_nextCurve && !m_nextCurve->m_points.empty() && m_nextCurve->m_points.begin()->second.get() == point;
}

const MaskCurve* MaskCurve::effectiveNext() const {
    return m_nextCurve && !m_nextCurve->m_points.empty() ? m_nextCurve : nullptr;
}

Point<double, 2> MaskCurve::eval(double t) const {
    if (m_points.empty())
        return {0.0, 0.0};
    const MaskCurve* next = effectiveNext();
    if (m_points.size() == 1) {
        const Point<double, 2>& p0 = firstPoint();
        if (!next)
            return p0;
        // A lone point is joined to the successor by a straight line over t from 0 to 1, whatever
        // its own t: from (0, 0) to (100, 0), t = 0.25 gives (25, 0).
        return p0 * (1.0 - t) + next->firstPoint() * t;
    }

    // The segment: t in [t0, t1] uses segment 0, t in (tk, tk+1] segment k, t beyond the last
    // parameter the closing segment.
    if (t < m_points.begin()->first)
        return firstPoint();
    auto upper = m_points.lower_bound(t);  // first point with parameter >= t
    // With points at 0 and 0.5, t = 0.5 still belongs to the segment starting at 0, while t = 0.7
    // finds no upper point and takes the segment starting at 0.5. At t = 0 there is no
    // predecessor, so the first segment is used.
    auto segment = upper == m_points.begin() ? upper : std::prev(upper);

    const Point<double, 2> a = *segment->second;
    const double ta = segment->first;
    auto following = std::next(segment);
    Point<double, 2> b;
    double tb;
    if (following != m_points.end()) {
        b = *following->second;
        tb = following->first;
    } else {
        tb = 1.0;
        b = next ? next->firstPoint() : a;
    }
    const bool isFirst = segment == m_points.begin();
    const Point<double, 2> before = isFirst ? a : *std::prev(segment)->second;
    const double tBefore = isFirst ? ta : std::prev(segment)->first;
    Point<double, 2> after;
    double tAfter;
    auto afterIt = following == m_points.end() ? m_points.end() : std::next(following);
    if (afterIt != m_points.end()) {
        after = *afterIt->second;
        tAfter = afterIt->first;
    } else {
        tAfter = 1.0;
        after = next ? next->firstPoint() : b;
    }

    const double d = tb - ta;
    // Written as a negation so that a NaN length also returns here, before the divisions.
    if (!(d > 0.0))
        return a;  // a segment of no length (beyond a last point at t = 1)
    // The slope at a point is the difference between its neighbours divided by their distance in
    // t. At the first point, before equals a and the slope is one-sided. The previous curve plays
    // no part, so the direction may break where two curves meet.
    const Point<double, 2> mA = (b - before) / (tb - tBefore);
    // The end at t = 1 can lie at or before ta when points are stored beyond 1; the slope is then
    // zero instead of a division by zero or a negative span.
    const Point<double, 2> mB = (tAfter - ta) > 0.0 ? (after - a) / (tAfter - ta) : Point<double, 2>{0.0, 0.0};
    const double s = (t - ta) / d;
    const double s2 = s * s;
    const double s3 = s2 * s;
    const double h00 = 2.0 * s3 - 3.0 * s2 + 1.0;
    const double h10 = s3 - 2.0 * s2 + s;
    const double h01 = -2.0 * s3 + 3.0 * s2;
    const double h11 = s3 - s2;
    // The slopes are per unit of t while s runs from 0 to 1, hence the factor d. For (0, 0) at 0,
    // (960, 0) at 0.5 and a successor at (1920, 0), t = 0.25 gives s = 0.5 and both slopes 1920,
    // so x = 120 + 480 - 120 = 480.
    return a * h00 + mA * (h10 * d) + b * h01 + mB * (h11 * d);
}

// Changes the point objects in place, so pointers held by editors stay valid.
void MaskCurve::mirrorHoriz(double c) {
    for (auto& entry : m_points)
        entry.second->x = 2.0 * c - entry.second->x;
}

void MaskCurve::mirrorVert(double c) {
    for (auto& entry : m_points)
        entry.second->y = 2.0 * c - entry.second->y;
}

void writeMaskCurve(const MaskCurve& curve, std::wostream& out, int indent) {
    const std::wstring tabs(static_cast<std::size_t>(indent > 0 ? indent : 0), L'\t');
    out << tabs << L"<Curve name=\"" << Common::Xml::escape(curve.getName()) << L"\">\n";
    for (int i = 0; i < curve.numPoints(); ++i) {
        const Point<double, 2>* p = curve.getPos(i);
        out << tabs << L'\t' << Common::numberToWString(curve.getT(i)) << L' ' << Common::numberToWString(p->x) << L' '
            << Common::numberToWString(p->y) << L'\n';
    }
    out << tabs << L"</Curve>\n";
}

// Adds to the points the curve already has; where a t occurs twice, the later triple wins. Only
// coordinates are scaled: "0.5 960 0" with sx = 0.5 becomes (480, 0) at t = 0.5.
void readMaskCurve(const xercesc::DOMElement& element, MaskCurve& curve, double sx, double sy) {
    curve.setName(Common::Xml::attribute(element, L"name").value_or(std::wstring()));
    std::wstring text = PlyraControl::XmlValues::firstChildText(element);
    while (!text.empty()) {
        const std::wstring first = nextXmlToken(text);
        // Reached for text from writeMaskCurve(), which ends in a line break.
        if (first.empty())
            break;  // only blanks were left: no further point
        // Each call removes its token from the text, so these three lines must keep the order t,
        // x, y.
        const double t = PlyraControl::XmlValues::finiteNumber(first);
        const double x = PlyraControl::XmlValues::finiteNumber(nextXmlToken(text));
        const double y = PlyraControl::XmlValues::finiteNumber(nextXmlToken(text));
        curve.addPoint(t, {x * sx, y * sy});
    }
}

std::wstring nextXmlToken(std::wstring& text) {
    return nextWhitespaceToken(text);
}

}  // namespace PlyraMasking
