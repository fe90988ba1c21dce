/*
 * Implements a Catmull-Rom curve that either owns its control points or is a view of a mesh's
 * points. All reading goes through m_points, whichever kind it is; an owning curve also fills
 * m_owned and m_pointOwner, while a view has m_frame instead. Copying and writing XML first take
 * the point values in one locked pass, and copies and curves read from XML are built by the
 * constructor that takes values. pointMoved applies the border constraint, which needs a frame,
 * and evaluate computes positions between the points.
 */
#include "Transforms/ControlCurve.h"

#include "Transforms/detail/MeshFrame.h"
#include "Transforms/detail/MeshSurface.h"
#include "Transforms/detail/PointOwner.h"
#include "Transforms/detail/XmlForms.h"

#include <algorithm>
#include <cmath>

namespace Halvane::Transforms {

CubicControlCurve::CubicControlCurve(const detail::MeshFrame* frame, bool horizontal, std::vector<ControlPoint*> points)
    : m_frame(frame), m_horizontal(horizontal), m_points(std::move(points)) {}

CubicControlCurve::CubicControlCurve() : m_pointOwner(std::make_unique<detail::PointOwner>()) {}

CubicControlCurve::CubicControlCurve(const ControlPointList& points)
    : m_pointOwner(std::make_unique<detail::PointOwner>()) {
    m_owned.reserve(points.size());
    m_points.reserve(points.size());
    for (const ControlPoint& point : points) {
        // Each point is allocated on its own, so the addresses in m_points stay valid when m_owned
        // is moved to another curve.
        m_owned.push_back(std::make_unique<ControlPoint>(point));
        detail::PointOwnerAccess::attach(*m_owned.back(), m_pointOwner.get());
        m_points.push_back(m_owned.back().get());
    }
}

namespace {

/// The values of a curve's points, read under the lock of their owner (a mesh or a curve).
ControlPointList pointValues(const std::vector<ControlPoint*>& points) {
    ControlPointList values;
    values.reserve(points.size());
    // The lock comes from the first point alone, so all points of a curve must share one owner.
    // Holding it over the whole loop keeps a move from landing between two reads.
    detail::PointOwner* owner = points.empty() ? nullptr : detail::PointOwnerAccess::owner(*points.front());
    std::unique_lock<std::mutex> lock;
    if (owner)
        lock = std::unique_lock<std::mutex>(owner->mutex);
    for (const ControlPoint* point : points)
        values.push_back(detail::PointOwnerAccess::valuesUnlocked(*point));
    return values;
}

}  // namespace

CubicControlCurve::CubicControlCurve(const CubicControlCurve& other) : CubicControlCurve(pointValues(other.m_points)) {}

CubicControlCurve& CubicControlCurve::operator=(const CubicControlCurve& other) {
    if (this != &other) {
        // The copy is complete before anything here changes, so an exception while copying leaves
        // this curve as it was. Assigning to a view detaches it from its mesh; assigning to an
        // owning curve deletes its old points, and pointers from getControlPoint with them.
        CubicControlCurve copy(other);
        m_frame = nullptr;
        m_horizontal = copy.m_horizontal;
        m_points = std::move(copy.m_points);
        // The old points are deleted here, before the owner they are attached to is replaced on
        // the next line.
        m_owned = std::move(copy.m_owned);
        m_pointOwner = std::move(copy.m_pointOwner);
    }
    return *this;
}

CubicControlCurve::~CubicControlCurve() = default;

std::wstring CubicControlCurve::toXml() const {
    const ControlPointList values = pointValues(m_points);
    std::wstring out;
    detail::appendStartTag(out, 0, curveTag(), {{L"count", static_cast<long long>(values.size())}}, false);
    for (const ControlPoint& point : values)
        detail::appendPointLine(out, 0, {point.getX(), point.getY(), point.getOriginalX(), point.getOriginalY()},
                                &point.getUID());
    detail::appendEndTag(out, 0, curveTag());
    out.pop_back();  // nothing follows the end tag
    return out;
}

CubicControlCurve* makeCubicControlCurveFromXmlNode(const xercesc::DOMNode* node) {
    if (!node)
        return nullptr;
    const detail::PointElementReader reader(node, CubicControlCurve::curveTag());
    const int count = reader.wholeAttribute(L"count", 0, 4096);
    const std::vector<detail::PointLine> lines = reader.pointLines(count, 4, true);
    ControlPointList points;
    points.reserve(lines.size());
    // The four numbers are taken in the order toXml writes them: current x and y, then original x
    // and y.
    for (const detail::PointLine& line : lines)
        points.emplace_back(line.values[0], line.values[1], line.values[2], line.values[3], line.uid);
    return new CubicControlCurve(points);
}

int CubicControlCurve::getNumberOfPoints() const {
    return static_cast<int>(m_points.size());
}

ControlPoint* CubicControlCurve::getControlPoint(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_points.size())
        return nullptr;
    return m_points[static_cast<std::size_t>(index)];
}

void CubicControlCurve::pointMoved(ControlPoint* point, float dx, float dy) {
    // Found by address, not by position, so an equal point of another curve is ignored, as is
    // null.
    const auto found = std::find(m_points.begin(), m_points.end(), point);
    if (!point || found == m_points.end())
        return;
    if (dx != 0.0f || dy != 0.0f)
        point->movePoint(dx, dy);
    if (!m_frame || !m_frame->bordered)
        return;
    // Only end points are pinned, and only in one coordinate. With width 640, a row's last point
    // at (640, 100) moved by (5, 3) reaches (645, 103) and is set back to (640, 103). A single
    // point counts as first and goes to 0.
    const bool first = found == m_points.begin();
    const bool last = found + 1 == m_points.end();
    if (!first && !last)
        return;
    // The coordinate across the curve stays on the image edge.
    if (m_horizontal) {
        const float edge = first ? 0.0f : static_cast<float>(m_frame->width);
        if (point->getX() != edge)
            point->setX(edge);
    } else {
        const float edge = first ? 0.0f : static_cast<float>(m_frame->height);
        if (point->getY() != edge)
            point->setY(edge);
    }
}

Point<double, 2> CubicControlCurve::evaluate(double t) const {
    using detail::P2;
    const int n = static_cast<int>(m_points.size());
    if (n == 0)
        return P2(std::nan(""), std::nan(""));
    const auto at = [&](int i) {
        const ControlPoint* p = m_points[static_cast<std::size_t>(i)];
        return P2(p->getX(), p->getY());
    };
    if (n == 1)
        return at(0);
    // Tested before the clamp, which would let NaN through to the integer cast below, where it is
    // undefined.
    if (std::isnan(t))
        return P2(std::nan(""), std::nan(""));
    t = std::clamp(t, 0.0, double(n - 1));
    // The cap at n - 2 keeps t = n - 1 in the last segment: with 4 points, t = 3 gives i = 2 and u
    // = 1 rather than a segment starting at the last point.
    const int i = std::min(static_cast<int>(std::floor(t)), n - 2);
    const double u = t - i;
    const auto control = [&](int k) {
        // The end segments need one neighbour beyond the curve, made by mirroring: points (0, 0)
        // and (10, 5) give (-10, -5) at index -1. This needs two points, which the early returns
        // ensure.
        if (k < 0)
            return at(0) * 2.0 - at(1);
        if (k >= n)
            return at(n - 1) * 2.0 - at(n - 2);
        return at(k);
    };
    double w[4];
    detail::catmullRomWeights(u, w, nullptr);
    P2 sum(0.0, 0.0);
    for (int a = 0; a < 4; ++a)
        sum += control(i + a - 1) * w[a];
    return sum;
}

const std::wstring& CubicControlCurve::curveTag() {
    static const std::wstring tag = L"CubicControlCurve";
    return tag;
}

}  // namespace Halvane::Transforms
