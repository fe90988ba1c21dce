/*
 * Shows a projector's warp and lets the user edit its control points by mouse and keyboard. The
 * forward map holds the warp; loadMap() reads its points and curves, genCurvePts() samples each
 * curve into a polyline, and hit tests, bounds and painting work from those copies. Keyboard
 * moves, added points and deletions leave as undo commands, while a drag moves the points at once
 * and is recorded as a command on release. Changes to point positions are made under
 * GeometryChange; the curves, the bounds and the request for a new evaluation follow once its
 * locks are released. Spring and keystone modes alter which points follow a move and how far.
 */
#include "PlyraMain/canvas/WarpGraphic.h"

#include "PlyraMain/canvas/BlendLockScope.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraUILogic/AddControlPointsCommand.h"
#include "PlyraUILogic/DeleteControlPointsCommand.h"
#include "PlyraUILogic/MoveControlPointsCommand.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "PlyraControl/warp/Keystone.h"
#include "Transforms/ControlCurve.h"
#include "Transforms/ControlPoint.h"
#include "Transforms/Mesh.h"
#include "Transforms/RadialBasisFunction.h"
#include "Common/HalvaneException.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

using Halvane::Transforms::ControlPoint;

namespace {

const int kSampleIntervals = 100;  // 101 samples per curve
// Both hit distances are multiplied by getUnscaleFactor() where they are used, like the pen widths
// in the painting code.
const double kPointHitRadius = 7.0;
const double kCurveHitMargin = 5.0;
// For comparing coordinates that are meant to be the same. It forgives rounding only, and does not
// make nearby points count as one row or column.
const double kTolerance = 1e-7;
// An added point farther than this from where the warp maps its source changes the warp. It
// lies above the rounding of a float position (half a unit in the last place below 8192).
const double kUnchangedWarpTolerance = 1e-3;
// A spring weight vector no longer than this moves nothing.
const double kSpringTolerance = 1e-7;

QPointF toQPoint(const Point<double, 2>& p) {
    return QPointF(p.x, p.y);
}

QPointF positionOf(const ControlPoint* point) {
    return QPointF(point->getX(), point->getY());
}

}  // namespace

/// Holds the configuration's blend lock, then the set's lock, for one change of the warp's
/// points: the blend calculation copies the warps under the blend lock alone. Nothing is held
/// without a set.
class WarpGraphic::GeometryChange {
public:
    // The blend lock is taken by the first member and the set's lock in the body, so the order is
    // the same at each use. Without a set, the blend scope gets null and m_setLock stays empty.
    explicit GeometryChange(PlyraControl::Set* set) : m_blendLock(set ? set->getBlend() : nullptr) {
        if (set)
            m_setLock = std::unique_lock<CriticalSectionLock>(set->getLock());
    }
    // One object stands for one hold on the locks, which end with its scope.
    GeometryChange(const GeometryChange&) = delete;
    GeometryChange& operator=(const GeometryChange&) = delete;

private:
    // The order of these two members matters: they are destroyed in reverse, so the set's lock
    // goes first. Swapping them would turn the release order round.
    BlendLockScope m_blendLock;
    std::unique_lock<CriticalSectionLock> m_setLock;  // released before the blend lock
};

WarpGraphic::WarpGraphic(IForwardMap* map, const QGraphicsView* view, ProjectorWidget* widget, QGraphicsItem* parent)
    : ProjectorGraphic(view, widget, parent), m_projectorWidget(widget) {
    // Comes first because it sets m_rbfMap, on which the add-point cursor below depends.
    loadMap(map);
    requestWarpEval();
    Q_EMIT ctrlPtsMoved();
    enableAddPointCursor(m_rbfMap != nullptr);
    // Queued, so that updateLineSegments() may emit from another thread: the repaint then runs
    // later, in the thread this object lives in.
    connect(this, &WarpGraphic::updateGraphicOnUiThread, this, &WarpGraphic::updateGraphic, Qt::QueuedConnection);
}

WarpGraphic::~WarpGraphic() = default;

// Null without a widget, or when the widget has no set; GeometryChange then holds no lock.
PlyraControl::Set* WarpGraphic::editedSet() const {
    return m_projectorWidget ? m_projectorWidget->getSet() : nullptr;
}

void WarpGraphic::requestWarpEval() {
    if (m_projectorWidget)
        Q_EMIT m_projectorWidget->requestWarpEval();
}

// ---- Reading the warp ----

void WarpGraphic::loadMap(IForwardMap* map) {
    // The casts decide what can be edited: m_meshMap or m_rbfMap is null when the map is of the
    // other kind, and a null map leaves both null. Point pointers and curve indices held in the
    // selection are not cleared here; setToFwdMap() does that before it calls this.
    m_forwardMap = map;
    m_meshMap = dynamic_cast<IForwardMapMesh*>(map);
    m_rbfMap = dynamic_cast<IForwardMapRBF*>(map);
    m_mesh = m_meshMap ? m_meshMap->getMesh() : nullptr;
    m_function = m_rbfMap ? m_rbfMap->getRadialBasisFunction() : nullptr;
    if (m_mesh) {
        readMesh();
    } else if (m_function) {
        // The order matters: findCurvesFromRBF() refills m_controlPoints, and findFreeformPoints()
        // sorts out that list.
        findCurvesFromRBF();
        findFreeformPoints();
    } else {
        // Neither a mesh nor a function: nothing can be drawn or hit as a curve or point. The
        // lists are emptied before resetBounds(), which goes through the polylines and points.
        m_controlPoints.clear();
        m_freeFormPoints.clear();
        m_curves.clear();
        m_curvePolylines.clear();
        m_curveBounds.clear();
        resetBounds();
    }
}

void WarpGraphic::readMesh() {
    // The points stay owned by the mesh; only their pointers are copied. Curves are listed rows
    // first, then columns, and a curve the mesh does not give is skipped, so an index into
    // m_curves need not equal a row or column number.
    m_controlPoints = m_mesh->getPoints();
    m_freeFormPoints.clear();
    m_curves.clear();
    for (int row = 0; row < m_mesh->getRows(); ++row)
        if (const auto* curve = m_mesh->getHorizontalControlCurve(row))
            m_curves.push_back({curve->getControlPoint(0)->getOriginalY(), true});
    for (int col = 0; col < m_mesh->getCols(); ++col)
        if (const auto* curve = m_mesh->getVerticalControlCurve(col))
            m_curves.push_back({curve->getControlPoint(0)->getOriginalX(), false});
    // genCurvePts() writes into m_curvePolylines by curve index without resizing it, so the two
    // lists must have the same length before the call.
    m_curvePolylines.assign(m_curves.size(), {});
    genCurvePts();
    resetBounds();
}

void WarpGraphic::findCurvesFromRBF() {
    // The selection holds curves by index: it follows them by their lines into the new list.
    const auto curveAt = [this](int index) {
        return index >= 0 && index < int(m_curves.size()) ? std::optional<WarpCurve>(m_curves[index]) : std::nullopt;
    };
    // Selected, active and hovered curves are copied out by value before m_curves is cleared,
    // since the new list can give the same line another index. A line that no longer exists drops
    // out of the selection, and becomes -1 as active or hovered curve.
    std::vector<WarpCurve> selected;
    for (int index : m_selectedCurves)
        if (const auto curve = curveAt(index))
            selected.push_back(*curve);
    const auto active = curveAt(m_activeCurve);
    const auto hover = curveAt(m_hoverCurve);

    // The points are read afresh from the function. The keystone state goes too, because it
    // recorded the positions of the earlier set of points.
    m_curves.clear();
    m_controlPoints = m_function->getPoints();
    m_keystoneState.reset();

    // Every row and every column of the source that holds two or more points is a curve; in
    // the order of their coordinates, a column before a row of the same coordinate.
    std::map<std::pair<double, int>, int> lines;
    // Compares each pair once, so a row of three points counts 3 and a lone point adds no line.
    // The comparison is exact, which is why addPointAtPos() gives a point near a curve that
    // curve's very coordinate. With just the four corners of a 1920 x 1080 source, the order is
    // column 0, row 0, row 1080, column 1920.
    for (std::size_t i = 0; i < m_controlPoints.size(); ++i)
        for (std::size_t j = i + 1; j < m_controlPoints.size(); ++j) {
            const ControlPoint* a = m_controlPoints[i];
            const ControlPoint* b = m_controlPoints[j];
            if (a->getOriginalY() == b->getOriginalY())
                ++lines[{a->getOriginalY(), 1}];
            if (a->getOriginalX() == b->getOriginalX())
                ++lines[{a->getOriginalX(), 0}];
        }
    for (const auto& [key, count] : lines)
        if (count > 0)
            m_curves.push_back({key.first, key.second == 1});

    // Finds a remembered curve in the new list by its coordinate and direction; -1 stands for no
    // curve, as in m_activeCurve and m_hoverCurve.
    const auto indexOf = [this](const std::optional<WarpCurve>& curve) {
        if (!curve)
            return -1;
        const auto found = std::find(m_curves.begin(), m_curves.end(), *curve);
        return found == m_curves.end() ? -1 : int(found - m_curves.begin());
    };
    m_selectedCurves.clear();
    for (const WarpCurve& curve : selected)
        if (const int index = indexOf(curve); index >= 0)
            m_selectedCurves.insert(index);
    m_activeCurve = indexOf(active);
    m_hoverCurve = indexOf(hover);

    m_curvePolylines.assign(m_curves.size(), {});
    genCurvePts();
    resetBounds();
}

// Collects the points that the function does not count as lying on a grid intersection. It reads
// m_controlPoints, so that list must be up to date first.
void WarpGraphic::findFreeformPoints() {
    m_freeFormPoints.clear();
    if (!m_function)
        return;
    for (ControlPoint* point : m_controlPoints)
        if (!m_function->isPointOnGridIntersection(point->getOriginalX(), point->getOriginalY()))
            m_freeFormPoints.push_back(point);
}

// Samples every curve through the map into its polyline and its bounding rectangle. Bounds can
// only widen here, which suits the repeated calls during a drag; resetBounds() is what shrinks
// them again. m_curvePolylines must already have one entry per curve.
void WarpGraphic::genCurvePts() {
    if (!m_forwardMap)
        return;
    prepareGeometryChange();
    // Comes before the first map() call, as all the samples below are taken through the map.
    if (m_function)
        m_function->doThinPlateSpline();
    const Point<int, 2> dimensions = m_forwardMap->getScreenDimensions();
    const double width = dimensions[0];
    const double height = dimensions[1];
    m_curveBounds.assign(m_curves.size(), QRectF());
    for (std::size_t i = 0; i < m_curves.size(); ++i) {
        const WarpCurve& curve = m_curves[i];
        std::vector<QPointF>& polyline = m_curvePolylines[i];
        polyline.clear();
        polyline.reserve(kSampleIntervals + 1);
        QPointF low, high;
        // Both ends are included. On a source 1920 wide, a horizontal curve is sampled every 19.2
        // units, with k = 50 at 960 and k = 100 at 1920.
        for (int k = 0; k <= kSampleIntervals; ++k) {
            const double f = double(k) / kSampleIntervals;
            const double x = curve.horizontal ? width * f : curve.coordinate;
            const double y = curve.horizontal ? curve.coordinate : height * f;
            const QPointF sample = toQPoint(m_forwardMap->map(float(x), float(y)));
            polyline.push_back(sample);
            growBounds(sample);
            // The first sample sets both corners of the rectangle. Starting from (0, 0) instead
            // would stretch it to the origin, and curveWithMouse() could rule out fewer curves.
            low = k == 0 ? sample : QPointF(std::min(low.x(), sample.x()), std::min(low.y(), sample.y()));
            high = k == 0 ? sample : QPointF(std::max(high.x(), sample.x()), std::max(high.y(), sample.y()));
        }
        m_curveBounds[i] = QRectF(low, high);
    }
}

void WarpGraphic::resetBounds() {
    // Qt must be told before the bounding rectangle changes, or its scene index would keep the old
    // one.
    prepareGeometryChange();
    ProjectorGraphic::resetBounds(QPointF(0, 0));
    if (m_forwardMap) {
        const Point<int, 2> input = m_forwardMap->getInputResolution();
        growBounds(QPointF(input[0], input[1]));
    }
    for (const auto& polyline : m_curvePolylines)
        for (const QPointF& sample : polyline)
            growBounds(sample);
    // A label reaches farther than its point; a view too far out for labels shows none.
    for (const ControlPoint* point : m_controlPoints) {
        if (m_offsetLabels)
            if (const PointLabelAttributes label = getPointLabelAttributes(point); !label.text.isEmpty()) {
                growBounds(label.rect.bottomRight());
                continue;
            }
        growBounds(positionOf(point));
    }
}

void WarpGraphic::clearSelectionState() {
    // Everything here is a raw point pointer or an index into m_curves, and neither survives a
    // replaced point list. It must run before loadMap(), so that findCurvesFromRBF() has no old
    // curve to carry over.
    m_selectedPoints.clear();
    m_selectedCurves.clear();
    m_pressSelection.clear();
    m_activePoint = nullptr;
    m_activeCurve = -1;
    m_hoverPoint = nullptr;
    m_hoverCurve = -1;
}

// Runs the change with the blend lock and the set's lock held, and releases both on return, also
// when the change throws. The point and curve lists are not read again here; after a change that
// replaces points, setToFwdMap() does that.
void WarpGraphic::changeWarpModel(const std::function<void()>& change) {
    const GeometryChange held(editedSet());
    change();
}

void WarpGraphic::setToFwdMap(bool resolutionChanged, IForwardMap* map) {
    // A resampled warp has new point objects and another number of curves.
    clearSelectionState();
    // A null map means the present one is to be read again, as flipPoints() asks for. The lists
    // are rebuilt before any signal goes out, so that receivers find the new points.
    loadMap(map ? map : m_forwardMap);
    if (resolutionChanged)
        if (auto* canvas = qobject_cast<CanvasScene*>(scene()))
            Q_EMIT canvas->warpResolutionChanged();
    requestWarpEval();
    Q_EMIT ctrlPtsMoved();
    update();
}

// ---- Lookups ----

ControlPoint* WarpGraphic::getControlPoint(double x, double y) const {
    // Looks up by source position, not by where the warp has put the point. The first match
    // counts, and null means there is none.
    for (ControlPoint* point : m_controlPoints)
        if (areEqualWithinTolerance(point->getOriginalX(), x, kTolerance) &&
            areEqualWithinTolerance(point->getOriginalY(), y, kTolerance))
            return point;
    return nullptr;
}

ControlPoint* WarpGraphic::controlPointWithMouse(QPointF pos) const {
    // The square from (x - r - 1, y - r - 1), 2r wide and high, edges included.
    const double r = kPointHitRadius * getUnscaleFactor();
    // With an unscale factor of 1, r is 7: a point at (100, 100) is hit from 92 to 106 in both
    // directions. Where squares overlap, the earlier point in m_controlPoints wins.
    const double side = 2 * r;
    const double x = pos.x();
    const double y = pos.y();
    for (ControlPoint* point : m_controlPoints) {
        const double left = point->getX() - r - 1.0;
        const double top = point->getY() - r - 1.0;
        if (x >= left && x <= left + side && y >= top && y <= top + side)
            return point;
    }
    return nullptr;
}

int WarpGraphic::curveWithMouse(QPointF pos) const {
    const double m = kCurveHitMargin * getUnscaleFactor();
    for (std::size_t i = 0; i < m_curvePolylines.size(); ++i) {
        // A curve whose samples all lie farther away has no segment near the pointer.
        if (i < m_curveBounds.size() && !m_curveBounds[i].adjusted(-m, -m, m, m).contains(pos))
            continue;
        const std::vector<QPointF>& polyline = m_curvePolylines[i];
        // Each segment is tested by its own rectangle, widened by the margin. normalized() comes
        // first, since a segment running left or up has a negative size that widening would get
        // wrong. With a margin of 5, a flat segment from (10, 50) to (29, 50) is hit from x 5 to
        // 34 and y 45 to 55.
        for (std::size_t k = 1; k < polyline.size(); ++k)
            if (QRectF(polyline[k - 1], polyline[k]).normalized().adjusted(-m, -m, m, m).contains(pos))
                return int(i);
    }
    return -1;
}

// Compares source positions, so a point stays on its curve however far the warp has moved it.
bool WarpGraphic::isOnCurve(const ControlPoint* point, const WarpCurve& curve) const {
    const double source = curve.horizontal ? point->getOriginalY() : point->getOriginalX();
    return areEqualWithinTolerance(source, curve.coordinate, kTolerance);
}

bool WarpGraphic::isCorner(const ControlPoint* point) const {
    // Needs a map. Callers get their points from that map, so one is present whenever there is a
    // point to ask about.
    const Point<int, 2> dimensions = m_forwardMap->getScreenDimensions();
    return isCornerPoint(point->getOriginalX(), point->getOriginalY(), dimensions[0], dimensions[1]);
}

ControlPoint* WarpGraphic::getNeighboringPoint(ControlPoint* point, Direction direction) const {
    ControlPoint* best = nullptr;
    double bestDistance = 0.0;
    for (ControlPoint* candidate : m_controlPoints) {
        if (candidate == point || !isSelectable(candidate))
            continue;
        // The search goes by source position, where y grows downwards. Each direction covers a
        // quarter of the plane: dx = -10 and dy = 5 is Left only, while a point exactly on the
        // diagonal, such as (-10, -10), is both Left and Up.
        const double dx = double(candidate->getOriginalX()) - point->getOriginalX();
        const double dy = double(candidate->getOriginalY()) - point->getOriginalY();
        bool accepted = false;
        switch (direction) {
        case Left: accepted = dx <= -std::abs(dy); break;
        case Right: accepted = dx >= std::abs(dy); break;
        case Up: accepted = dy <= -std::abs(dx); break;
        case Down: accepted = dy >= std::abs(dx); break;
        }
        if (!accepted)
            continue;
        const double distance = std::sqrt(dx * dx + dy * dy);
        // The strict comparison keeps the earlier point when two are equally near. Null is
        // returned when the quarter holds no selectable point.
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

IProjectorGraphic::PointInfo_2Dim WarpGraphic::getPointInformation(const std::wstring& uid) const {
    // A UID that no present point has ends in the exception below, so callers must ask only for
    // points that exist.
    for (const ControlPoint* point : m_controlPoints)
        if (point->getUID() == uid)
            return PointInfo_2Dim(point->getX(), point->getY(), point->getOriginalX(), point->getOriginalY(), -1, -1.0,
                                  uid);
    PLYRA_THROW(PlyraException::GeneralError, L"A point with a matching UID could not be found");
}

std::vector<Point<float, 2>> WarpGraphic::getSelectedPoints() {
    // Gives the warped positions, not the source positions, in the order of the selection set.
    std::vector<Point<float, 2>> points;
    for (const ControlPoint* point : m_selectedPoints)
        points.push_back(point->getPosition());
    return points;
}

// ---- Selection ----

void WarpGraphic::addSelectedPoint(ControlPoint* point) {
    m_selectedPoints.insert(point);
}

void WarpGraphic::deselectPoint(ControlPoint* point) {
    // A selected curve stands for a selected line of points, so letting go of one point also lets
    // go of the curves through it. Deselecting the corner (0, 0) drops row 0 and column 0 but
    // keeps their other points selected. A point that was not selected changes nothing.
    if (!m_selectedPoints.erase(point))
        return;
    for (auto it = m_selectedCurves.begin(); it != m_selectedCurves.end();) {
        if (*it >= 0 && *it < int(m_curves.size()) && isOnCurve(point, m_curves[*it]))
            it = m_selectedCurves.erase(it);
        else
            ++it;
    }
}

void WarpGraphic::selectPointsOfSelectedCurves() {
    // The indices are used unchecked, so m_selectedCurves must match m_curves. findCurvesFromRBF()
    // renumbers it and setToFwdMap() empties it for that reason. In keystone mode only the corners
    // on a curve are taken.
    for (int index : m_selectedCurves)
        for (ControlPoint* point : m_controlPoints)
            if (isOnCurve(point, m_curves[index]) && isSelectable(point))
                addSelectedPoint(point);
}

void WarpGraphic::rubberBandSelectionChanged(const QRectF& band) {
    const QRectF rect = band.normalized();
    bool changed = false;
    // The selection becomes exactly what the band holds now: points selected earlier but outside
    // it are dropped, and a shrinking band gives points back.
    for (ControlPoint* point : m_controlPoints) {
        const bool inside = rect.contains(positionOf(point)) && isSelectable(point);
        // insert() and erase() stand to the left of ||, so they run for each point even once
        // changed is true.
        if (inside)
            changed = m_selectedPoints.insert(point).second || changed;
        else
            changed = m_selectedPoints.erase(point) > 0 || changed;
    }
    if (changed)
        Q_EMIT ctrlPtsSelectionChanged();
    // The focus lets the arrow and Delete keys reach this item once the band has caught something.
    if (!m_selectedPoints.empty())
        setFocus(Qt::OtherFocusReason);
    update();
}

// ---- Edits ----

void WarpGraphic::addPointAtPos(QPointF pos) {
    // Only a radial-basis warp takes new points, and none are added in keystone mode. A place that
    // already has a point selects it instead of adding a second one there.
    if (!m_rbfMap || !m_function || m_keystoneMode)
        return;
    if (ControlPoint* point = controlPointWithMouse(pos)) {
        m_activePoint = point;
        m_selectedPoints = {point};
        m_selectedCurves.clear();
        Q_EMIT ctrlPtsSelectionChanged();
        update();
        return;
    }
    Point<double, 2> source = m_function->mapBackward({pos.x(), pos.y()});
    // A place the warp cannot map back gives no point.
    if (!std::isfinite(source.x) || !std::isfinite(source.y))
        return;
    // Backward mapping can land outside the source; the result is brought to the nearest edge.
    source.x = std::max(0.0, std::min(source.x, double(m_function->getWidth())));
    source.y = std::max(0.0, std::min(source.y, double(m_function->getHeight())));
    // Near a curve, the point is placed on it: with a row at 540, a source of (700.3, 541.8)
    // becomes (700.3, 540). This follows the clamping, so that the curve's exact coordinate is
    // what remains.
    if (const int curve = curveWithMouse(pos); curve >= 0)
        (m_curves[curve].horizontal ? source.y : source.x) = m_curves[curve].coordinate;
    // The position is mapped forward again from the final source instead of using the clicked one.
    // The new point thus sits where the warp already maps its source, and adding it should leave
    // the warp's shape as it is.
    const Point<double, 2> position = m_function->mapForward(source);
    Q_EMIT addUndoCommand(new AddControlPointsCommand(
        this, PointInfo_2Dim(position.x, position.y, source.x, source.y, -1, -1.0, std::wstring()), true, false,
        nullptr));
}

IProjectorGraphic::UIDSet WarpGraphic::addControlPoints(const PointInfoSet& points, bool) {
    UIDSet uids;
    if (!m_rbfMap || !m_function || points.empty())
        return uids;
    // Where the warp maps each source before anything is added, asked outside the locks.
    std::vector<Point<double, 2>> mapped;
    // One entry per requested point, in the set's order. The loop below reads them in step with
    // the same set, so both must go through the points in the same order.
    for (const PointInfo_2Dim& info : points)
        mapped.push_back(m_function->mapForward(info.sourcePosition));
    bool changesWarp = false;
    bool first = true;
    {
        const GeometryChange change(editedSet());
        std::size_t i = 0;
        for (const PointInfo_2Dim& info : points) {
            // The index moves on before a refused point is skipped; otherwise each later point
            // would be compared with its neighbour's position.
            const Point<double, 2> before = mapped[i++];
            ControlPoint* point =
                m_function->addPoint(float(info.position.x), float(info.position.y), float(info.sourcePosition.x),
                                     float(info.sourcePosition.y), info.uid, false);
            if (!point)
                continue;  // refused by the function
            // The old selection is cleared only when the first point is really added. If the
            // function refuses all of them, the selection stays and the returned set is empty.
            if (first) {
                m_selectedPoints.clear();
                first = false;
            }
            m_controlPoints.push_back(point);
            m_activePoint = point;
            m_selectedPoints.insert(point);
            m_selectedCurves.clear();
            uids.insert(point->getUID());
            const Point<double, 2> now(point->getX(), point->getY());
            // Compares where the point now is with where the warp had put its source before. A
            // distance of 0.0001 is rounding and counts as unchanged; half a unit changes the
            // warp.
            changesWarp = changesWarp || (now - before).length() > kUnchangedWarpTolerance;
        }
    }
    findCurvesFromRBF();
    findFreeformPoints();
    // A point that leaves the warp's shape alone asks for no new evaluation; only the selection
    // signal goes out.
    if (changesWarp) {
        requestWarpEval();
        Q_EMIT ctrlPtsMoved();
    }
    Q_EMIT ctrlPtsSelectionChanged();
    update();
    return uids;
}

void WarpGraphic::deleteSelectedControlPoints() {
    if (!m_rbfMap || m_selectedPoints.empty())
        return;
    // The warp keeps its corners: only the others are named, so that the command's undo and
    // redo find exactly what the warp deleted.
    UIDSet uids;
    for (const ControlPoint* point : m_selectedPoints)
        if (!isCorner(point))
            uids.insert(point->getUID());
    if (!uids.empty())
        Q_EMIT addUndoCommand(new DeleteControlPointsCommand(this, uids, false, nullptr));
    // What is left selected are corners, which stay; the selection goes.
    if (!m_selectedPoints.empty() || !m_selectedCurves.empty()) {
        m_selectedPoints.clear();
        m_selectedCurves.clear();
        Q_EMIT ctrlPtsSelectionChanged();
    }
    update();
}

void WarpGraphic::deleteControlPoints(const UIDSet& uids) {
    if (!m_rbfMap || !m_function || uids.empty())
        return;
    PointSet named;
    // The pointers are gathered into a set first, because the overload called below takes points
    // out of m_controlPoints while it runs. UIDs that match no point are passed over.
    for (ControlPoint* point : m_controlPoints)
        if (uids.count(point->getUID()))
            named.insert(point);
    PointSet keptCorners;
    deleteControlPoints(named, keptCorners);
    // Also a redo from the undo stack leaves the curves and the warp's lines up to date.
    findCurvesFromRBF();
    findFreeformPoints();
    requestWarpEval();
    Q_EMIT ctrlPtsMoved();
    update();
}

// Takes points out of the function and out of the lists held here. Corners are not deleted but
// handed back in keptCorners. The curves are not rebuilt, which is left to the caller once the
// locks are released.
void WarpGraphic::deleteControlPoints(const PointSet& points, PointSet& keptCorners) {
    if (!m_function)
        return;
    const GeometryChange change(editedSet());
    for (ControlPoint* point : points) {
        if (isCorner(point)) {
            keptCorners.insert(point);
            continue;
        }
        m_controlPoints.erase(std::remove(m_controlPoints.begin(), m_controlPoints.end(), point),
                              m_controlPoints.end());
        // deselectPoint() still reads the point's source position, so it has to come before
        // deletePoint().
        deselectPoint(point);
        m_pressSelection.erase(point);
        m_freeFormPoints.erase(std::remove(m_freeFormPoints.begin(), m_freeFormPoints.end(), point),
                               m_freeFormPoints.end());
        if (point == m_activePoint) {
            m_activePoint = nullptr;
            m_activeCurve = -1;
        }
        // With the hovered point gone, the pointer is over a free place again, where a point can
        // be added.
        if (point == m_hoverPoint) {
            m_hoverPoint = nullptr;
            m_hoverCurve = -1;
            enableAddPointCursor(true);
        }
        // Comes last: the lists, the selection and the active and hovered point have let go of the
        // pointer by now, so none of them is left with a deleted point.
        m_function->deletePoint(point, false);
    }
}

// Turns one offset into a move per point and sends them as a command. alreadyMoved tells the
// command that a drag has put the points there; key presses pass false. Spring mode is asked
// first, as in dragSelectedPoints().
void WarpGraphic::moveSelectedPoints(Point<double, 2> delta, bool alreadyMoved) {
    MoveSet moves;
    if (m_springMode) {
        if (m_selectedPoints.empty())
            return;
        // All points are considered, not only the selected ones, each with its own share: an
        // offset of (10, 4) with weight (0.5, 1) becomes (5, 4).
        for (const ControlPoint* point : m_controlPoints) {
            const Point<double, 2> weight = effectOfSpringMode(point->getOriginalX(), point->getOriginalY());
            if (weight.length() > kSpringTolerance)
                moves.insert({point->getUID(), {weight.x * delta.x, weight.y * delta.y}});
        }
    } else {
        // In keystone editing only the corners are named; the other points follow from them in
        // updateKeystoneControlPoints().
        for (const ControlPoint* point : m_selectedPoints)
            if (!keystoneEditing() || isCorner(point))
                moves.insert({point->getUID(), delta});
    }
    if (moves.empty())
        return;
    Q_EMIT addUndoCommand(new MoveControlPointsCommand(this, moves, alreadyMoved, keystoneEditing(), nullptr));
}

void WarpGraphic::moveControlPoints(const MoveSet& moves) {
    // The first move of a UID counts, as the set orders them.
    std::unordered_map<std::wstring, Point<double, 2>> byUID;
    for (const auto& [uid, delta] : moves)
        byUID.emplace(uid, delta);
    // The UIDs are matched to points before any lock is taken. Those without a point are dropped,
    // and if none is left the warp stays untouched.
    std::vector<std::pair<ControlPoint*, Point<double, 2>>> found;
    for (ControlPoint* point : m_controlPoints)
        if (const auto it = byUID.find(point->getUID()); it != byUID.end())
            found.emplace_back(point, it->second);
    if (found.empty())
        return;
    const bool keystone = keystoneEditing();
    // The state must exist before the corners move, because it records the positions that the
    // other points are later worked out from.
    if (keystone && !m_keystoneState)
        setupKeystoneState();
    {
        const GeometryChange change(editedSet());
        // The offsets are added to the present positions, so applying the same set twice moves the
        // points twice.
        for (const auto& [point, delta] : found) {
            point->setX(float(point->getX() + delta.x));
            point->setY(float(point->getY() + delta.y));
        }
    }
    if (keystone) {
        // The corners have their new places already, so the update gets a zero offset and only
        // makes the inner points follow.
        markKeystoneCornersChanged();
        updateKeystoneControlPoints(QPointF());
    }
    genCurvePts();
    resetBounds();
    requestWarpEval();
    Q_EMIT ctrlPtsMoved();
    update();
}

void WarpGraphic::dragSelectedPoints(QPointF step) {
    if (m_springMode) {
        std::vector<std::pair<ControlPoint*, Point<double, 2>>> moves;
        // The weights depend on source positions, which a drag leaves alone, so the steps add up
        // to what is recorded on release: steps of 3 and 2 at weight 0.5 move a point 2.5, the
        // same as 0.5 times 5. They are worked out before the locks are taken, which keeps the
        // hold short.
        for (ControlPoint* point : m_controlPoints) {
            const Point<double, 2> weight = effectOfSpringMode(point->getOriginalX(), point->getOriginalY());
            if (weight.length() > kSpringTolerance)
                moves.emplace_back(point, weight);
        }
        const GeometryChange change(editedSet());
        for (const auto& [point, weight] : moves)
            point->movePoint(float(weight.x * step.x()), float(weight.y * step.y()));
        return;
    }
    if (m_keystoneMode) {
        // Moves the selected corners by the step and recomputes the other points; it takes the
        // locks itself.
        updateKeystoneControlPoints(step);
        return;
    }
    const GeometryChange change(editedSet());
    for (ControlPoint* point : m_selectedPoints)
        point->movePoint(float(step.x()), float(step.y()));
}

void WarpGraphic::reset() {
    // The recorded keystone positions would be out of date once the points go back to their
    // source.
    m_keystoneState.reset();
    MoveSet moves;
    // Gathers the offset that takes each moved point home: a point with source x 960 that stands
    // at 972.5 gets -12.5. Points already in place are left out, and with none left no command is
    // made.
    for (const ControlPoint* point : m_controlPoints)
        if (!areEqualWithinTolerance(point->getX(), point->getOriginalX(), kTolerance) ||
            !areEqualWithinTolerance(point->getY(), point->getOriginalY(), kTolerance))
            moves.insert(
                {point->getUID(),
                 {double(point->getOriginalX()) - point->getX(), double(point->getOriginalY()) - point->getY()}});
    if (moves.empty())
        return;
    // Made before the macro opens, so that a refused command leaves none open.
    auto command = std::make_unique<MoveControlPointsCommand>(this, moves, false, false, nullptr);
    Q_EMIT beginUndoMacro(tr("Reset Warp"));
    // release() gives the command up, so it belongs to the receiver of the signal from here on.
    Q_EMIT addUndoCommand(command.release());
    Q_EMIT endUndoMacro();
    resetBounds();
    {
        const CriticalSectionLock::Scope hold(m_lineSegmentsLock);
        m_lineSegments.clear();
    }
    update();
}

void WarpGraphic::flipPoints(bool vertical, bool horizontal) {
    // The mirroring is called on ForwardMap, not on the interface; any other map is left as it is.
    auto* map = dynamic_cast<ForwardMap*>(m_forwardMap);
    if (!map)
        return;
    const Point<int, 2> input = map->getInputResolution();
    {
        const GeometryChange change(editedSet());
        // The axis is the middle of the input, 540 for a height of 1080. With both flags set, the
        // vertical mirroring runs first and the horizontal one works on its result.
        if (vertical)
            map->mirrorVertical(float(input[1]) / 2.0f);
        if (horizontal)
            map->mirrorHorizontal(float(input[0]) / 2.0f);
    }
    // Runs after the locks are released; the null map has the present one read again with an empty
    // selection.
    setToFwdMap(false, nullptr);
    update();
}

void WarpGraphic::updateLineSegments(WarpLineSegmentList segments) {
    // Guards the list against a paint or a copy at the same moment. The emit inside the lock only
    // posts an event, as its connection is queued, so no painting starts while the lock is held.
    const CriticalSectionLock::Scope hold(m_lineSegmentsLock);
    m_lineSegments = std::move(segments);
    Q_EMIT updateGraphicOnUiThread();
}

WarpLineSegmentList WarpGraphic::getLineSegments() const {
    const CriticalSectionLock::Scope hold(m_lineSegmentsLock);
    return m_lineSegments;
}

// Keystone mode rules out deletion, as its selection can hold only corners and those stay.
bool WarpGraphic::canDeleteSelectedControlPoints() {
    return !m_selectedPoints.empty() && !m_keystoneMode;
}

// ---- Modes ----

void WarpGraphic::setSpringMode(bool on) {
    // The selection stays as it is; the mode changes how moves spread to other points and how the
    // curves are coloured.
    m_springMode = on;
    update();
}

void WarpGraphic::setOffsetLabels(bool on) {
    // The canvas tells every widget its modes again whenever it adds one.
    if (on == m_offsetLabels)
        return;
    runGuarded([&] {
        // The flag is set before resetBounds(), which adds the labels' extent only when it is on.
        // The widget is asked to update its size after that, with the new bounds in place.
        m_offsetLabels = on;
        resetBounds();
        if (m_projectorWidget)
            m_projectorWidget->updateSize();
        update();
    });
}

void WarpGraphic::setKeystoneMode(bool on) {
    // The canvas tells every widget its modes again whenever it adds one: the state built when
    // keystoning began stays.
    if (on == m_keystoneMode)
        return;
    // The mode is switched before anything else, since isSelectable() goes by it. Leaving the mode
    // needs no more than dropping the state; the points stay where keystoning put them.
    m_keystoneMode = on;
    m_keystoneState.reset();
    if (on)
        runGuarded([&] {
            // Records the positions while no corner has moved yet. Then the selection is cut down
            // to what this mode can move: curves along the border, and corners.
            setupKeystoneState();
            bool changed = false;
            for (auto it = m_selectedCurves.begin(); it != m_selectedCurves.end();)
                if (checkKeystoneCornerCurve(*it)) {
                    ++it;
                } else {
                    it = m_selectedCurves.erase(it);
                    changed = true;
                }
            for (auto it = m_selectedPoints.begin(); it != m_selectedPoints.end();)
                if (isCorner(*it)) {
                    ++it;
                } else {
                    it = m_selectedPoints.erase(it);
                    changed = true;
                }
            if (changed)
                Q_EMIT ctrlPtsSelectionChanged();
        });
    update();
}

// ---- Spring and keystone editing ----

Point<double, 2> WarpGraphic::effectOfSpringMode(double x, double y) const {
    if (!m_forwardMap)
        return {0.0, 0.0};
    const Point<int, 2> input = m_forwardMap->getInputResolution();
    const double width = input[0];
    const double height = input[1];
    // For x, only selected points in the same row count; for y, only those in the same column. The
    // start values describe an empty span, with max below min, so a point that shares no row with
    // the selection gets weight 0 in x.
    double minX = width + 1, maxX = -1, minY = height + 1, maxY = -1;
    for (const ControlPoint* point : m_selectedPoints) {
        const double px = point->getOriginalX();
        const double py = point->getOriginalY();
        if (std::abs(y - py) < kTolerance) {
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
        }
        if (std::abs(x - px) < kTolerance) {
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
    }
    // 1 over the selected span, falling off linearly to 0 at the edges.
    const auto weight = [](double v, double low, double high, double extent) {
        if (high < low)
            return 0.0;
        if (v >= low && v <= high)
            return 1.0;
        // With a width of 1920 and selected points at 480 and 960 in the row, x = 600 gives 1, x =
        // 240 gives 240 / 480 = 0.5, and x = 1440 gives 480 / 960 = 0.5. For a v between 0 and the
        // extent neither divisor can be 0, as v then lies strictly beyond the span.
        return v < low ? v / low : (extent - v) / (extent - high);
    };
    return {weight(x, minX, maxX, width), weight(y, minY, maxY, height)};
}

bool WarpGraphic::checkKeystoneCornerCurve(int index) const {
    if (index < 0 || index >= int(m_curves.size()) || !m_forwardMap)
        return false;
    const WarpCurve& curve = m_curves[index];
    const Point<int, 2> input = m_forwardMap->getInputResolution();
    // True for the four border lines only: on an input of 1920 x 1080 that is column 0, row 0,
    // column 1920 and row 1080. A column at 1080 or a row at 540 is an inner curve.
    return curve.coordinate == 0.0 || (!curve.horizontal && curve.coordinate == input[0]) ||
           (curve.horizontal && curve.coordinate == input[1]);
}

bool WarpGraphic::isSelectable(const ControlPoint* point) const {
    return !m_keystoneMode || isCorner(point);
}

ControlPoint* WarpGraphic::getOrMapControlPoint(double x, double y, Point<double, 2>& mapped) const {
    // Returns the point at this source position if there is one, and leaves mapped untouched.
    // Otherwise it returns null and, for a radial-basis warp, writes where the warp sends that
    // place.
    if (ControlPoint* point = getControlPoint(x, y))
        return point;
    if (m_function) {
        const double sx = std::max(0.0, std::min(x, double(m_function->getWidth())));
        const double sy = std::max(0.0, std::min(y, double(m_function->getHeight())));
        mapped = m_function->mapForward({sx, sy});
    }
    return nullptr;
}

std::vector<ControlPoint*> WarpGraphic::getCornerControlPoints() {
    const Point<int, 2> input = m_forwardMap ? m_forwardMap->getInputResolution() : Point<int, 2>(0, 0);
    const double w = input[0];
    const double h = input[1];
    // The corners go round clockwise: top left, top right, bottom right, bottom left. They reach
    // the keystone state in this order, so it must not change on its own.
    const Point<double, 2> places[] = {{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}};
    std::vector<ControlPoint*> corners;
    std::vector<std::pair<Point<double, 2>, Point<double, 2>>> missing;  // (corner, where the warp maps it)
    for (const Point<double, 2>& place : places) {
        Point<double, 2> mapped(0.0, 0.0);
        ControlPoint* point = getOrMapControlPoint(place.x, place.y, mapped);
        corners.push_back(point);
        if (!point)
            missing.emplace_back(place, mapped);
    }
    if (missing.empty())
        return corners;
    // A mesh always has its corners; only a radial-basis function can lack one.
    if (!m_function)
        HALVANE_THROW(HalvaneException, L"Corner Control points are missing and cannot be added.");
    {
        // Each missing corner is added where the warp already maps it, so that it fits the present
        // shape.
        const GeometryChange change(editedSet());
        for (const auto& [place, mapped] : missing)
            if (!m_function->addPoint(float(mapped.x), float(mapped.y), float(place.x), float(place.y), false))
                HALVANE_THROW(HalvaneException, L"Corner Control points are missing and cannot be added.");
    }
    // Reads the points afresh, so that the lookup below can find the added corners. This also
    // drops the member keystone state.
    findCurvesFromRBF();
    findFreeformPoints();
    corners.clear();
    for (const Point<double, 2>& place : places)
        corners.push_back(getControlPoint(place.x, place.y));
    return corners;
}

void WarpGraphic::setupKeystoneState() {
    // An existing state is kept unless it reports changed parameters. Keeping it matters in a
    // drag: the recorded positions must stay those from the start, not those of the last step.
    if (m_keystoneState && !m_keystoneState->getKeystoneParametersChanged())
        return;
    if (!m_forwardMap)
        return;
    // Comes before the recording loop, because it can add corners that have to be recorded as
    // well.
    const std::vector<ControlPoint*> corners = getCornerControlPoints();
    const Point<int, 2> input = m_forwardMap->getInputResolution();
    auto state = std::make_shared<KeystoneState>(input[0], input[1]);
    state->setCorners(corners);
    for (const ControlPoint* point : m_controlPoints)
        state->setOriginalWarpedPoints(point);
    // Stored last: getCornerControlPoints() can reset the member on its way through
    // findCurvesFromRBF(). If setup fails with an exception, no half-filled state is left behind.
    m_keystoneState = std::move(state);
}

void WarpGraphic::markKeystoneCornersChanged() {
    if (m_keystoneState)
        m_keystoneState->setKeystoneCornerControlPointsChanged(true);
}

Point<double, 2> WarpGraphic::effectOfKeystoneMode(double x, double y, const ControlPoint* point) {
    // x and y are the position recorded when keystoning began, while the corners are those of now.
    // The result is an offset from where the point stands: for a destination of (110, 50) and a
    // point at (104, 50) it is (6, 0). The state must exist.
    const Point<double, 2> destination = m_keystoneState->getKeystoneDestination(m_keystoneState->getCorners(), {x, y});
    return destination - Point<double, 2>(point->getX(), point->getY());
}

void WarpGraphic::updateKeystoneControlPoints(QPointF delta) {
    // Ensures the state exists before the first corner moves, so that it holds the positions from
    // before the move.
    setupKeystoneState();
    if (!m_keystoneState)
        return;
    const GeometryChange change(editedSet());
    // The corners move first, as every other point is placed from them. A zero offset leaves them
    // in place and still recomputes the rest.
    for (ControlPoint* point : m_selectedPoints)
        if (isCorner(point)) {
            point->movePoint(float(delta.x()), float(delta.y()));
            markKeystoneCornersChanged();
        }
    for (ControlPoint* point : m_controlPoints) {
        if (isCorner(point))
            continue;
        // Each point is worked out from its recorded position, not its present one, so the result
        // depends on the corners alone and rounding does not build up over the steps of a drag.
        const Point<double, 2> before = m_keystoneState->getOriginalWarpedPoints(point);
        if (before.x == std::numeric_limits<double>::max())
            continue;  // not there when keystoning began
        const Point<double, 2> d = effectOfKeystoneMode(before.x, before.y, point);
        point->movePoint(float(d.x), float(d.y));
    }
}

void WarpGraphic::resampleControlPointsKeystoneMode() {
    if (!m_keystoneState)
        return;
    runGuarded([&] {
        // The corners' present places are kept, because the next step takes every point, corners
        // included, back to where it was when the state was made.
        std::vector<std::pair<ControlPoint*, QPointF>> corners;
        for (ControlPoint* corner : m_keystoneState->getCorners())
            if (corner)
                corners.emplace_back(corner, positionOf(corner));
        {
            const GeometryChange change(editedSet());
            for (ControlPoint* point : m_controlPoints) {
                const Point<double, 2> before = m_keystoneState->getOriginalWarpedPoints(point);
                const bool recorded = before.x != std::numeric_limits<double>::max();
                // A point added since then has no record and goes to its source position.
                point->setX(float(recorded ? before.x : point->getOriginalX()));
                point->setY(float(recorded ? before.y : point->getOriginalY()));
            }
        }
        // The old state was needed for the step above and is dropped only now. The update then
        // finds none and builds a new one from the restored positions, covering all present
        // points.
        m_keystoneState.reset();
        updateKeystoneControlPoints(QPointF());
        {
            // The corners return to the places kept above, now as a change measured against the
            // new state.
            const GeometryChange change(editedSet());
            for (const auto& [corner, position] : corners) {
                corner->setX(float(position.x()));
                corner->setY(float(position.y()));
            }
        }
        // setX() and setY() say nothing to the keystone state, so it is told of the moved corners
        // here, before the other points are recomputed from them.
        markKeystoneCornersChanged();
        updateKeystoneControlPoints(QPointF());
        genCurvePts();
        resetBounds();
        requestWarpEval();
        Q_EMIT ctrlPtsMoved();
        update();
    });
}

void WarpGraphic::zoomChanged() {
    // The labels are what ties the bounds to the zoom; the points and curves are in item
    // coordinates and need no new bounds.
    if (!m_offsetLabels)
        return;
    runGuarded([&] {
        resetBounds();
        if (m_projectorWidget)
            m_projectorWidget->updateSize();
        update();
    });
}

void WarpGraphic::updateGraphic() {
    update();
}

// ---- Events ----

void WarpGraphic::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    runGuarded([&] {
        Q_EMIT clearToolTip();
        // A point wins over a curve, so at most one of the two is highlighted. The add-point
        // cursor is offered only for a radial-basis warp and away from its points.
        m_hoverPoint = controlPointWithMouse(event->pos());
        m_hoverCurve = m_hoverPoint ? -1 : curveWithMouse(event->pos());
        enableAddPointCursor(m_rbfMap && !m_hoverPoint);
        updateCursor(event->modifiers());
        update();
    });
}

void WarpGraphic::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    m_hoverPoint = nullptr;
    m_hoverCurve = -1;
    enableAddPointCursor(m_rbfMap != nullptr);
    update();
}

void WarpGraphic::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    ProjectorGraphic::mousePressEvent(event);
    // Each press starts a new drag total; mouseMoveEvent() adds to it and the release records it.
    m_dragOffset = QPointF();
    runGuarded([&] {
        const QPointF pos = event->pos();
        const bool right = event->button() == Qt::RightButton;
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        const bool shift = modifiers.testFlag(Qt::ShiftModifier);
        const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
        const bool alt = modifiers.testFlag(Qt::AltModifier);
        if (auto* canvas = qobject_cast<CanvasScene*>(scene()))
            canvas->exclusivelySelect(m_projectorWidget);

        // The former point and curve are kept as anchors for Shift, which selects from them to
        // what is pressed now.
        ControlPoint* previousPoint = m_activePoint;
        const int previousCurve = m_activeCurve;
        m_activePoint = controlPointWithMouse(pos);
        // In keystone mode an inner point counts as not hit, so the press can still fall on a
        // curve.
        if (m_activePoint && !isSelectable(m_activePoint))
            m_activePoint = nullptr;
        m_activeCurve = curveWithMouse(pos);
        if (m_keystoneMode && alt && !m_activePoint) {
            event->accept();  // keystone editing adds no points
            return;
        }

        if (ControlPoint* point = m_activePoint) {
            const bool selected = m_selectedPoints.count(point) > 0;
            // A plain press on a selected point keeps the whole selection, so that a group can be
            // dragged. If the mouse is then released without moving, the selection narrows to
            // m_pressSelection.
            if (!ctrl && !selected) {
                m_selectedPoints.clear();
                m_selectedCurves.clear();
            }
            m_pressSelection.clear();
            if (shift && previousPoint) {
                // The anchor stays active; the range is taken in source positions.
                m_activePoint = previousPoint;
                const double x0 = std::min(previousPoint->getOriginalX(), point->getOriginalX()) - kTolerance;
                const double x1 = std::max(previousPoint->getOriginalX(), point->getOriginalX()) + kTolerance;
                const double y0 = std::min(previousPoint->getOriginalY(), point->getOriginalY()) - kTolerance;
                const double y1 = std::max(previousPoint->getOriginalY(), point->getOriginalY()) + kTolerance;
                // Takes the points in the rectangle between anchor and pressed point: from (0, 0)
                // to (960, 540), every selectable point with a source x of 0 to 960 and y of 0 to
                // 540. The anchor stays active, so another Shift press spans from the same point.
                for (ControlPoint* candidate : m_controlPoints) {
                    const double x = candidate->getOriginalX();
                    const double y = candidate->getOriginalY();
                    if (x >= x0 && x <= x1 && y >= y0 && y <= y1 && isSelectable(candidate)) {
                        m_pressSelection.insert(candidate);
                        addSelectedPoint(candidate);
                    }
                }
            } else if (!ctrl || !selected) {
                m_pressSelection.insert(point);
                addSelectedPoint(point);
            } else {
                // Ctrl on a selected point takes it out again, with the curves through it.
                deselectPoint(point);
            }
            // An ignored right press goes on to the items beneath, while the selection made above
            // stays.
            right ? event->ignore() : event->accept();
        } else if (m_rbfMap && alt && event->button() == Qt::LeftButton) {
            addPointAtPos(pos);
            // The point just added or hit counts as pressed, so a release without movement keeps
            // it selected.
            m_pressSelection = m_selectedPoints;
            setCursor(Qt::ArrowCursor);
            event->accept();
            return;
        } else if (m_activeCurve == -1) {
            // A press on empty ground clears the selection unless Ctrl is held, and the left
            // button then starts a rubber band. This branch returns early and so sends its own
            // signal, only if something was selected.
            if (!ctrl) {
                const bool hadSelection = !m_selectedPoints.empty() || !m_selectedCurves.empty();
                m_selectedPoints.clear();
                m_selectedCurves.clear();
                update();
                if (hadSelection)
                    Q_EMIT ctrlPtsSelectionChanged();
            }
            if (right)
                event->ignore();
            else
                startRubberBanding();
            return;
        } else {
            const WarpCurve& curve = m_curves[m_activeCurve];
            // The range check is needed because previousCurve comes from an earlier press, and the
            // list may have become shorter since.
            const bool sameOrientation = previousCurve >= 0 && previousCurve < int(m_curves.size()) &&
                                         m_curves[previousCurve].horizontal == curve.horizontal;
            // Shift selects every curve of the same direction between the two: with rows at 0, 540
            // and 1080, going from 0 to 1080 takes all three. In keystone mode the inner row at
            // 540 is left out.
            if (shift && sameOrientation) {
                const double from = std::min(m_curves[previousCurve].coordinate, curve.coordinate) - kTolerance;
                const double to = std::max(m_curves[previousCurve].coordinate, curve.coordinate) + kTolerance;
                for (std::size_t i = 0; i < m_curves.size(); ++i)
                    if (m_curves[i].horizontal == curve.horizontal && m_curves[i].coordinate >= from &&
                        m_curves[i].coordinate <= to && (!m_keystoneMode || checkKeystoneCornerCurve(int(i))))
                        m_selectedCurves.insert(int(i));
            } else {
                // As with points, a press on a curve that is already selected keeps the rest, so
                // that several curves can be dragged together.
                if (!shift && !ctrl && !m_selectedCurves.count(m_activeCurve)) {
                    m_selectedPoints.clear();
                    m_selectedCurves.clear();
                }
                if (!m_keystoneMode || checkKeystoneCornerCurve(m_activeCurve))
                    m_selectedCurves.insert(m_activeCurve);
            }
            selectPointsOfSelectedCurves();
            right ? event->ignore() : event->accept();
        }
        update();
        Q_EMIT ctrlPtsSelectionChanged();
    });
}

void WarpGraphic::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    ProjectorGraphic::mouseMoveEvent(event);
    if (isRubberBanding() || m_selectedPoints.empty() || !event->buttons().testFlag(Qt::LeftButton))
        return;
    runGuarded([&] {
        setMouseMoveUndoMacro(true);
        // The steps run from one event to the next, and their sum is the whole way. Only the
        // curves are redrawn meanwhile; the evaluation and the tight bounds wait for the release.
        const QPointF step = event->pos() - event->lastPos();
        dragSelectedPoints(step);
        m_dragOffset += step;
        genCurvePts();
        update();
    });
}

void WarpGraphic::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    ProjectorGraphic::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    runGuarded([&] {
        const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
        const bool moved = hasMovedSincePress(event);
        // A click without movement narrows the selection to what was pressed; Ctrl has already had
        // its effect at the press and is left alone. A real drag is recorded instead, provided
        // that its steps did not add up to nothing.
        if (m_activePoint && !moved && !ctrl) {
            m_selectedPoints = m_pressSelection;
            m_selectedCurves.clear();
            Q_EMIT ctrlPtsSelectionChanged();
        } else if ((m_activePoint || m_activeCurve != -1) && moved && !m_dragOffset.isNull()) {
            // What the drag applied is recorded, as the points took it step by step.
            moveSelectedPoints({m_dragOffset.x(), m_dragOffset.y()}, true);
            requestWarpEval();
            resetBounds();
            Q_EMIT ctrlPtsMoved();
        }
        // Runs in all cases, so that no offset is carried over and the macro begun by a mouse move
        // is ended.
        m_dragOffset = QPointF();
        setMouseMoveUndoMacro(false);
        update();
    });
}

void WarpGraphic::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // The key is taken even when nothing can be deleted, so it does not travel on to the widget.
    if (m_rbfMap && event->matches(QKeySequence::Delete)) {
        event->accept();
        if (canDeleteSelectedControlPoints())
            runGuarded([&] { deleteSelectedControlPoints(); });
        return;
    }
    // One unit per arrow, with y growing downwards, next to the direction used for finding a
    // neighbour.
    static const struct {
        int key;
        Point<double, 2> step;
        Direction direction;
    } arrows[] = {{Qt::Key_Left, {-1.0, 0.0}, Left},
                  {Qt::Key_Right, {1.0, 0.0}, Right},
                  {Qt::Key_Up, {0.0, -1.0}, Up},
                  {Qt::Key_Down, {0.0, 1.0}, Down}};
    const auto arrow =
        std::find_if(std::begin(arrows), std::end(arrows), [key](const auto& a) { return a.key == key; });
    // Return, Enter, Ctrl+C and Ctrl+V among them go on to the widget, which sends, copies
    // and pastes.
    if (arrow == std::end(arrows)) {
        event->ignore();
        return;
    }
    event->accept();
    runGuarded([&] {
        // With Ctrl or Alt the arrows move the points; without them, they move the selection from
        // point to point.
        if (ctrl || alt) {
            // Only keystone editing keeps a state: one left from a nudge outside it would hold
            // positions that later edits outdate.
            if (keystoneEditing()) {
                if (!m_keystoneState)
                    setupKeystoneState();
                markKeystoneCornersChanged();
            }
            // Ctrl moves by 1, Ctrl with Shift by 0.1, and Alt alone by 10, with or without Shift.
            // If Ctrl and Alt are both held, Ctrl decides: Ctrl+Shift+Right gives (0.1, 0).
            const double factor = ctrl ? (shift ? 0.1 : 1.0) : 10.0;
            moveSelectedPoints(arrow->step * factor, false);
            return;
        }
        if (m_selectedPoints.empty())
            return;
        // The walk starts at the active point or, without one, at the first of the selection. If
        // there is no neighbour in that direction, the reference is its own target and stays
        // selected.
        ControlPoint* reference = m_activePoint;
        if (!reference)
            reference = m_activePoint = *m_selectedPoints.begin();
        ControlPoint* target = getNeighboringPoint(reference, arrow->direction);
        if (!target)
            target = reference;
        // Shift keeps what was selected and adds the target, so the selection grows along the
        // walk.
        if (!shift) {
            m_selectedCurves.clear();
            m_selectedPoints.clear();
        }
        addSelectedPoint(target);
        m_activePoint = target;
        Q_EMIT ctrlPtsSelectionChanged();
        update();
    });
}

// ---- Painting ----

namespace {

const QColor kHintColour(224, 224, 224);
const QColor kSegmentColour1(255, 0, 0);
const QColor kSegmentColour2(255, 96, 0);
const QColor kSelectedColour(255, 192, 0);
const QColor kUnfocusedColour(192, 192, 192);
const QColor kCornerColour(155, 228, 82);
const QColor kInnerColour(153, 153, 153, 128);
const QColor kActivePointColour(255, 223, 128);
const int kHintColumns = 16;
const int kHintSamples = 50;  // steps along each hint line
// Half the width of a point: a plain one is 7 across and a selected or hovered one 13, before
// scaling.
const double kSmallPoint = 3.5;
const double kLargePoint = 6.5;
const double kLabelOffset = 4.0;

QPen solidPen(const QColor& colour, double width) {
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QColor withAlpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

// The square of `side` around `centre`, every coordinate truncated towards zero.
QRect pointSquare(QPointF centre, double half, double side) {
    // A centre of (10.7, 10.7) with half 3.5 and side 7 gives a square of 7 at (7, 7), as 7.2 is
    // cut to 7.
    return QRect(int(centre.x() - half), int(centre.y() - half), int(side), int(side));
}

}  // namespace

void WarpGraphic::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    painter->save();
    // Painted from the bottom up: grid, curves, points. A disabled item shows the grid alone. The
    // base class paints last, on the restored painter.
    paintHintGrid(painter);
    if (isEnabled()) {
        paintCurves(painter);
        if (m_keystoneMode)
            paintKeystoneModePoints(painter);
        else
            paintPoints(painter);
    }
    painter->restore();
    ProjectorGraphic::paint(painter, option, widget);
}

std::vector<std::vector<QPointF>> WarpGraphic::getHintGridLines() const {
    return hintGridLines();
}

std::optional<Halvane::Transforms::Revision> WarpGraphic::warpRevision() const {
    // Asks the map for its mesh or function each time instead of using the stored members, so that
    // one replaced inside the map is noticed. No value means the warp has no revision to compare,
    // and its grid is not reused.
    if (m_meshMap)
        if (const std::shared_ptr<Halvane::Transforms::Mesh> mesh = m_meshMap->getMesh())
            return mesh->getRevision();
    if (m_rbfMap)
        if (const std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> function =
                m_rbfMap->getRadialBasisFunction())
            return function->getRevision();
    return std::nullopt;
}

const std::vector<std::vector<QPointF>>& WarpGraphic::hintGridLines() const {
    // The revision is read before the map: an edit meanwhile leaves a revision that differs.
    const std::optional<Halvane::Transforms::Revision> revision = m_forwardMap ? warpRevision() : std::nullopt;
    const Point<int, 2> dimensions = m_forwardMap ? m_forwardMap->getScreenDimensions() : Point<int, 2>(0, 0);
    // The kept lines serve again only if the map, its revision and its dimensions are all the
    // same; repaints for a hover or a selection then map nothing. The returned reference is to the
    // member and holds until the next call that maps the grid anew.
    if (revision && m_hintGrid.kept && m_hintGrid.map == m_forwardMap && m_hintGrid.revision == *revision &&
        m_hintGrid.dimensions == dimensions)
        return m_hintGrid.lines;
    m_hintGrid.lines = mapHintGridLines();
    m_hintGrid.kept = revision.has_value();
    m_hintGrid.map = m_forwardMap;
    m_hintGrid.revision = revision.value_or(Halvane::Transforms::Revision());
    m_hintGrid.dimensions = dimensions;
    return m_hintGrid.lines;
}

std::vector<std::vector<QPointF>> WarpGraphic::mapHintGridLines() const {
    std::vector<std::vector<QPointF>> lines;
    if (!m_forwardMap)
        return lines;
    const Point<int, 2> dimensions = m_forwardMap->getScreenDimensions();
    const double width = dimensions[0];
    const double height = dimensions[1];
    if (width <= 0 || height <= 0)
        return lines;
    const auto line = [&](bool vertical, double at) {
        std::vector<QPointF> samples;
        samples.reserve(kHintSamples + 1);
        const double extent = vertical ? height : width;
        const double step = extent / kHintSamples;
        // The tolerance lets the last sample, at the far edge, through even if rounding puts k *
        // step a trace above the extent. Each line thus has 51 samples.
        for (int k = 0; k * step < extent + kTolerance; ++k) {
            const double along = k * step;
            samples.push_back(toQPoint(vertical ? m_forwardMap->map(float(at), float(along))
                                                : m_forwardMap->map(float(along), float(at))));
        }
        lines.push_back(std::move(samples));
    };
    for (int i = 0; i <= kHintColumns; ++i)
        line(true, width * (1.0 / kHintColumns) * i);
    // As many rows as keep the cells about square; one at least, for a source far wider than high.
    const int rows = std::max(1, int(kHintColumns * height / width));
    // A source of 1920 x 1080 has 16 * 1080 / 1920 = 9 rows, hence 10 lines across and 17 down.
    // For 1920 x 100 the division gives 0, and the minimum of 1 keeps height / rows defined.
    for (int i = 0; i <= rows; ++i)
        line(false, height / rows * i);
    return lines;
}

void WarpGraphic::paintHintGrid(QPainter* painter) {
    if (!m_forwardMap)
        return;
    const double u = getUnscaleFactor();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(solidPen(kHintColour, u));
    for (const std::vector<QPointF>& line : hintGridLines())
        painter->drawPolyline(line.data(), int(line.size()));

    const QPen kind1 = solidPen(kSegmentColour1, 2 * u);
    const QPen kind2 = solidPen(kSegmentColour2, 2 * u);
    // Held while drawing, since updateLineSegments() can replace the list from another thread.
    const CriticalSectionLock::Scope hold(m_lineSegmentsLock);
    for (const WarpLineSegment& segment : m_lineSegments) {
        if (segment.kind == 1)
            painter->setPen(kind1);
        else if (segment.kind == 2)
            painter->setPen(kind2);
        // The segments are in source coordinates. Only their ends are mapped, and a straight line
        // joins them.
        painter->drawLine(toQPoint(m_forwardMap->map(float(segment.x1), float(segment.y1))),
                          toQPoint(m_forwardMap->map(float(segment.x2), float(segment.y2))));
    }
}

void WarpGraphic::paintCurves(QPainter* painter) {
    const double u = getUnscaleFactor();
    const bool focused = hasFocus();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    const QPen thin = solidPen(Qt::black, u);
    const QPen halo = solidPen(Qt::black, 3 * u);
    const QPen selected = solidPen(kSelectedColour, 1.5 * u);
    const QPen unfocused = solidPen(kUnfocusedColour, 1.5 * u);
    const QPen active = solidPen(kSelectedColour, 2 * u);
    const QPen hover = solidPen(Qt::white, 1.5 * u);
    for (std::size_t i = 0; i < m_curvePolylines.size(); ++i) {
        const std::vector<QPointF>& polyline = m_curvePolylines[i];
        const auto draw = [&](const QPen& pen) {
            painter->setPen(pen);
            painter->drawPolyline(polyline.data(), int(polyline.size()));
        };
        const int index = int(i);
        // The first match decides: selected, hovered, then the look of the mode. In keystone mode
        // an inner curve gets no hover highlight, as it cannot be selected.
        if (m_selectedCurves.count(index)) {
            // The black line of 3 units goes underneath; a coloured one of 1.5 leaves 0.75 of it
            // visible on each side.
            draw(halo);
            draw(!focused ? unfocused : index == m_activeCurve ? active : selected);
        } else if (index == m_hoverCurve && (!m_keystoneMode || checkKeystoneCornerCurve(index))) {
            draw(halo);
            draw(hover);
        } else if (m_springMode) {
            paintSpringModeCurve(painter, index);
        } else if (m_keystoneMode) {
            paintKeystoneModeCurve(painter, index);
        } else {
            draw(thin);
        }
    }
}

void WarpGraphic::paintKeystoneModeCurve(QPainter* painter, int index) {
    const double u = getUnscaleFactor();
    const std::vector<QPointF>& polyline = m_curvePolylines[index];
    painter->setPen(checkKeystoneCornerCurve(index) ? solidPen(kCornerColour, 2 * u) : solidPen(kInnerColour, u));
    painter->drawPolyline(polyline.data(), int(polyline.size()));
}

void WarpGraphic::paintSpringModeCurve(QPainter* painter, int index) {
    const std::vector<QPointF>& polyline = m_curvePolylines[index];
    const int n = int(polyline.size());
    if (n < 2 || !m_forwardMap)
        return;
    const double u = getUnscaleFactor();
    const bool focused = hasFocus();
    const WarpCurve& curve = m_curves[index];
    const Point<int, 2> input = m_forwardMap->getInputResolution();
    const double extent = curve.horizontal ? input[0] : input[1];
    // How strongly each stretch would follow a drag: from black to the selection colour.
    for (int j = 0; j + 1 < n; ++j) {
        const double f = (j + 0.5) / n * extent;
        // A horizontal curve shows the pull in x and a vertical one the pull in y, taken at the
        // middle of each stretch.
        const double g =
            curve.horizontal ? effectOfSpringMode(f, curve.coordinate).x : effectOfSpringMode(curve.coordinate, f).y;
        const double h = 0.7 * g;
        // At full weight with the focus, l is 0.7 + 0.3 = 1 and the stretch has the selection
        // colour, 1.7 units wide. Without the focus l stays at 0.7, which gives (178, 134, 0). At
        // weight 0 it is black and 1 unit wide.
        const double l = g > 0 ? (focused ? h + 0.3 : h) : 0.0;
        const QColor colour(int(255 * l), int(192 * l), 0, int(255 * l + 255 * (1 - l)));
        painter->setPen(solidPen(colour, u * (h + 1)));
        painter->drawLine(polyline[j], polyline[j + 1]);
    }
}

std::optional<QColor> WarpGraphic::pointFill(const ControlPoint* point, bool focused) const {
    // The cast is only for the lookup, as the set holds non-const pointers. Selection comes before
    // hover, and without the focus the active point looks like the other selected ones. No value
    // means the point is drawn small and plain.
    if (m_selectedPoints.count(const_cast<ControlPoint*>(point))) {
        if (!focused)
            return withAlpha(kUnfocusedColour, 128);
        return point == m_activePoint ? kActivePointColour : withAlpha(kSelectedColour, 128);
    }
    if (point == m_hoverPoint)
        return withAlpha(Qt::white, 128);
    return std::nullopt;
}

void WarpGraphic::paintPoints(QPainter* painter) {
    const double u = getUnscaleFactor();
    const bool focused = hasFocus();
    painter->setRenderHint(QPainter::Antialiasing, true);
    for (const ControlPoint* point : m_controlPoints) {
        // The label goes first, so that the point is painted over it where they meet.
        if (m_offsetLabels)
            paintControlPointLabel(painter, point);
        const QPointF centre = positionOf(point);
        const bool corner = isCorner(point);
        if (const std::optional<QColor> fill = pointFill(point, focused)) {
            painter->setPen(solidPen(Qt::black, u));
            painter->setBrush(*fill);
            // Corners are square and all other points round, which marks the points that cannot be
            // deleted.
            if (corner)
                painter->drawRect(pointSquare(centre, kLargePoint * u, 2 * kLargePoint * u));
            else
                painter->drawEllipse(centre, kLargePoint * u, kLargePoint * u);
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(Qt::black);
            if (corner)
                painter->drawRect(pointSquare(centre, kSmallPoint * u, 2 * kSmallPoint * u));
            else
                painter->drawEllipse(centre, kSmallPoint * u, kSmallPoint * u);
        }
    }
}

void WarpGraphic::paintKeystoneModePoints(QPainter* painter) {
    const double u = getUnscaleFactor();
    const bool focused = hasFocus();
    const QPen outline = solidPen(kCornerColour, 1);
    painter->setRenderHint(QPainter::Antialiasing, true);
    for (const ControlPoint* point : m_controlPoints) {
        const QPointF centre = positionOf(point);
        // Inner points only follow the corners here, so they get no label and no highlight for
        // selection or hover.
        if (!isCorner(point)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(kInnerColour);
            painter->drawEllipse(centre, kSmallPoint * u, kSmallPoint * u);
            continue;
        }
        if (m_offsetLabels)
            paintControlPointLabel(painter, point);
        painter->setPen(outline);
        if (const std::optional<QColor> fill = pointFill(point, focused)) {
            painter->setBrush(*fill);
            painter->drawRect(pointSquare(centre, kLargePoint * u, 2 * kLargePoint * u));
        } else {
            painter->setBrush(kCornerColour);
            painter->drawRect(pointSquare(centre, kSmallPoint * u, 2 * kSmallPoint * u));
        }
    }
}

PointLabelAttributes WarpGraphic::getPointLabelAttributes(const ControlPoint* point) const {
    // Rounded to whole numbers: a point with source (960, 540) at (972.4, 539.8) reads "(12, 0)".
    // The -0.2 would come out as "-0", which is replaced.
    const auto number = [](double value) {
        const QString text = QString::number(value, 'f', 0);
        return text == QLatin1String("-0") ? QStringLiteral("0") : text;
    };
    const QString text = QStringLiteral("(") + number(double(point->getX()) - point->getOriginalX()) +
                         QStringLiteral(", ") + number(double(point->getY()) - point->getOriginalY()) +
                         QStringLiteral(")");
    const Point<int, 2> input = m_forwardMap ? m_forwardMap->getInputResolution() : Point<int, 2>(0, 0);
    return ProjectorGraphic::getPointLabelAttributes(text, positionOf(point), QPointF(input[0], input[1]), kLabelOffset,
                                                     m_selectedPoints.count(const_cast<ControlPoint*>(point)) > 0);
}

void WarpGraphic::paintControlPointLabel(QPainter* painter, const ControlPoint* point) {
    const PointLabelAttributes label = getPointLabelAttributes(point);
    // An empty text means that no label is shown for this point at the present zoom; resetBounds()
    // makes the same test.
    if (label.text.isEmpty())
        return;
    painter->setFont(label.font);
    painter->setPen(QPen(Qt::black));
    painter->drawText(label.rect, 0, label.text);
}
