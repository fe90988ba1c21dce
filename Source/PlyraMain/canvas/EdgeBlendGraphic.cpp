/*
 * Lets the user edit the white and the black curve of one edge blend on a projector widget. Each
 * model point is mirrored by a point object with a UID, and both curves are sampled into polylines
 * that serve painting, hit testing and bounds. Mouse and keyboard input changes the selection or
 * emits an undo command; the edit methods taking UIDs or point infos then change the model under a
 * BlendLockScope, refresh the mirror and emit signals. A drag writes to the model directly and is
 * recorded on release as already applied. Selection, current point and hovered point are raw
 * pointers into the two lists, so they must be dropped before an object is freed.
 */
#include "PlyraMain/canvas/EdgeBlendGraphic.h"

#include "PlyraMain/canvas/BlendLayer.h"
#include "PlyraMain/canvas/BlendLockScope.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraUILogic/AddControlPointsCommand.h"
#include "PlyraUILogic/DeleteControlPointsCommand.h"
#include "PlyraUILogic/MoveControlPointsCommand.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/blend/MaskCurve.h"
#include "PlyraControl/blend/PointUIDCreator.h"
#include "PlyraControl/document/Set.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

const int kSampleCount = 100;  // intervals: 101 samples per curve
// The hit radius, the curve margin and the snap tolerance are multiplied by getUnscaleFactor()
// where they are used, so they follow the zoom; the point spacing below is not.
const double kPointHitRadius = 7.0;
const double kCurveHitMargin = 5.0;
const double kSnapTolerance = 5.0;
// No point is added where a control point lies nearer than this, in blend pixels.
const double kMinimumPointSpacing = 10.0;
const double kStraightTolerance = 1e-7;
const double kDeltaTolerance = 1e-7;
const double kAreaStrokeWidth = 50.0;
// Above this unscale factor paintPercentage draws no label.
const double kLabelUnscaleLimit = 17.0;

const QColor kInactiveWhite(111, 154, 211);
const QColor kInactiveBlack(255, 255, 255);
const QColor kSelectedColour(255, 192, 0);
const QColor kUnfocusedColour(192, 192, 192);

// Gives null for a missing parent and, through qobject_cast, for a parent that is not a
// BlendLayer. The graphic then works without a layer, so uses of m_blendLayer are preceded by a
// null check.
BlendLayer* blendLayerOf(QGraphicsItem* parent) {
    return parent ? qobject_cast<BlendLayer*>(parent->toGraphicsObject()) : nullptr;
}

QPointF toQPoint(const Point<double, 2>& p) {
    return QPointF(p.x, p.y);
}

Point<double, 2> toPoint(const QPointF& p) {
    return {p.x(), p.y()};
}

// The model points of a curve in the curve's order.
std::vector<Point<double, 2>*> pointsOf(const PlyraMasking::MaskCurve* curve) {
    // The addresses returned here identify the points: the point objects are matched to the model
    // by pointer, not by coordinates. A null curve gives an empty list.
    std::vector<Point<double, 2>*> points;
    if (curve)
        for (int i = 0; i < curve->numPoints(); ++i)
            points.push_back(curve->getPos(i));
    return points;
}

}  // namespace

EdgeBlendGraphic::EdgeBlendGraphic(EdgeBlend* edgeBlend, const QGraphicsView* view, ProjectorWidget* widget,
                                   QGraphicsItem* parent)
    : ProjectorGraphic(view, widget, parent), m_edgeBlend(edgeBlend), m_edgeBlendId(edgeBlend ? edgeBlend->id() : 0),
      m_projectorWidget(widget), m_blendLayer(blendLayerOf(parent)) {
    if (m_blendLayer) {
        connect(this, &EdgeBlendGraphic::edgeBlendClicked, m_blendLayer, &BlendLayer::selectEdgeBlend);
        connect(this, &ProjectorGraphic::ctrlPtsMoved, m_blendLayer, &BlendLayer::updateBlend);
    }
    if (m_projectorWidget)
        connect(this, &ProjectorGraphic::clearToolTip, m_projectorWidget, &ProjectorWidget::clearToolTip);
    // Passing false keeps the layer from being asked for an update while this object is still
    // under construction.
    refreshControl(false);
}

// The raw pointers go before the objects they refer to, since the two lists own those objects.
EdgeBlendGraphic::~EdgeBlendGraphic() {
    m_selection.clear();
    m_pressedSet.clear();
    m_currentPoint = nullptr;
    m_hoveredPoint = nullptr;
    clearIdentifiablePoints(m_whitePoints);
    clearIdentifiablePoints(m_blackPoints);
}

// ---- Reading the model ----

void EdgeBlendGraphic::refreshControl(bool updateLayer) {
    // The selection goes first: the rebuild drops the objects of points the model no longer has.
    deselectPointsAndCurves();
    // The empty list of added points means that a model point without an object gets a fresh UID
    // here.
    if (m_edgeBlend) {
        initializeIdentifiablePointsFromSource(m_whitePoints, pointsOf(m_edgeBlend->getWhiteCurve()), {});
        initializeIdentifiablePointsFromSource(m_blackPoints, pointsOf(m_edgeBlend->getBlackCurve()), {});
    }
    // The samples have to be renewed before resetBounds, which reads the bounds from the
    // polylines.
    genCurvePts();
    resetBounds();
    if (updateLayer && m_blendLayer)
        m_blendLayer->updateBlend();
    update();
}

// Brings one list of point objects in line with the model's points, in the curve's order. Objects
// whose model point still exists are moved over with their UID, new points get an object, and
// objects left behind are forgotten and freed. Throws before any change when a point lies on no
// curve of the blend.
void EdgeBlendGraphic::initializeIdentifiablePointsFromSource(PointObjects& points,
                                                              const std::vector<Point<double, 2>*>& source,
                                                              const AddedPoints& added) {
    // Everything is read before anything changes, so that a failure leaves the objects as they were.
    std::vector<std::pair<int, double>> places;
    places.reserve(source.size());
    for (Point<double, 2>* modelPoint : source) {
        const int curve = m_edgeBlend->getCurve(modelPoint);
        if (curve == -1)
            PLYRA_THROW(PlyraException::GeneralError, L"Point not found on any curve in the blend");
        places.emplace_back(curve, m_edgeBlend->getT(modelPoint, curve));
    }

    PointObjects rebuilt;
    rebuilt.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        Point<double, 2>* modelPoint = source[i];
        const auto [curve, t] = places[i];
        // The object of a point the editor already knows goes on: its UID, and the selection
        // that holds it, stay valid.
        auto old = std::find_if(points.begin(), points.end(),
                                [&](const std::unique_ptr<PointObject>& p) { return p && p->point == modelPoint; });
        // Curve and t are taken anew even for a known point, so that the object agrees with the
        // model after points were added or removed around it.
        if (old != points.end()) {
            (*old)->index = curve;
            (*old)->t = t;
            rebuilt.push_back(std::move(*old));
            continue;
        }
        // A UID that came with the added point is used again, so anything that still names the
        // point by that UID finds it. Without one, as for a point the user has just placed, a new
        // UID is created.
        std::wstring uid;
        for (const auto& [info, addedPoint] : added)
            if (addedPoint == modelPoint && !info.uid.empty())
                uid = info.uid;
        if (uid.empty())
            uid = PointUIDCreator::CreateUID();
        rebuilt.push_back(std::make_unique<PointObject>(uid, modelPoint, curve, t));
    }
    // At this point the old list holds null where an object was moved out, and the objects of
    // vanished points. Clearing it through clearIdentifiablePoints also takes the latter out of
    // the selection; assigning the new list directly would free them while the selection still
    // pointed at them.
    clearIdentifiablePoints(points);
    points = std::move(rebuilt);
}

void EdgeBlendGraphic::clearIdentifiablePoints(PointObjects& points) {
    // Null entries are what a rebuild leaves behind for the objects it kept.
    for (const auto& point : points)
        if (point)
            forgetPointObject(point.get());
    points.clear();
}

// Removes each raw reference to an object that is about to be freed: selection, pressed set,
// current point and hovered point. The cast serves the lookup in the sets; the object itself is
// not changed.
void EdgeBlendGraphic::forgetPointObject(const PointObject* point) {
    auto* p = const_cast<PointObject*>(point);
    m_selection.erase(p);
    m_pressedSet.erase(p);
    if (m_currentPoint == point)
        m_currentPoint = nullptr;
    if (m_hoveredPoint == point)
        m_hoveredPoint = nullptr;
}

// Finds the object by the address of its model point and returns null when there is none. The
// lists must hold no null entries here, which is true once a rebuild has finished.
EdgeBlendGraphic::PointObject* EdgeBlendGraphic::getPointFromVector(const PointObjects& points,
                                                                    const Point<double, 2>* modelPoint) {
    for (const auto& point : points)
        if (point->point == modelPoint)
            return point.get();
    return nullptr;
}

// Samples the curves and widens the bounds to take them in, without shrinking them. During a drag
// this leaves the bounds covering both the former and the present course of the curves;
// resetBounds makes them tight again.
void EdgeBlendGraphic::genCurvePts() {
    // Qt needs this call before the bounding rectangle changes, otherwise the scene's index keeps
    // the old one.
    prepareGeometryChange();
    sampleCurves(m_whitePolyline, m_blackPolyline);
    // One index serves both polylines because sampleCurves fills them to equal length.
    for (std::size_t i = 0; i < m_whitePolyline.size(); ++i) {
        growBounds(m_whitePolyline[i]);
        growBounds(m_blackPolyline[i]);
    }
}

// Evaluates both curves at t = 0, 0.01 and so on up to 1 inclusive, so equal indexes mean equal t
// and the last sample is the curve's end. Without an edge blend both lists come back empty.
void EdgeBlendGraphic::sampleCurves(std::vector<QPointF>& white, std::vector<QPointF>& black) const {
    white.clear();
    black.clear();
    if (!m_edgeBlend)
        return;
    for (int i = 0; i <= kSampleCount; ++i) {
        const double t = double(i) / kSampleCount;
        white.push_back(toQPoint(m_edgeBlend->evalWhite(t)));
        black.push_back(toQPoint(m_edgeBlend->evalBlack(t)));
    }
}

void EdgeBlendGraphic::resetBounds() {
    prepareGeometryChange();
    takeCurveBounds();
}

// Starts from the first white sample, or from the origin when there are no samples, and grows from
// there. Starting from the old bounds would keep areas the curves have left. It does not announce
// the geometry change; the caller does that where it is needed.
void EdgeBlendGraphic::takeCurveBounds() {
    ProjectorGraphic::resetBounds(m_whitePolyline.empty() ? QPointF() : m_whitePolyline.front());
    for (const QPointF& sample : m_whitePolyline)
        growBounds(sample);
    for (const QPointF& sample : m_blackPolyline)
        growBounds(sample);
}

// Samples into local lists first, so that the new bounding rectangle can be compared with the
// current one while the members are still unchanged. A move inside the same bounds then passes
// without a geometry change.
void EdgeBlendGraphic::resampleCurves() {
    std::vector<QPointF> white;
    std::vector<QPointF> black;
    sampleCurves(white, black);
    QRectF bounds(white.empty() ? QPointF() : white.front(), QSizeF(0, 0));
    // The rectangle is extended by hand because QRectF::united skips rectangles without any size,
    // which is what the first sample is.
    for (const std::vector<QPointF>* samples : {&white, &black})
        for (const QPointF& sample : *samples)
            bounds = QRectF(QPointF(std::min(bounds.left(), sample.x()), std::min(bounds.top(), sample.y())),
                            QPointF(std::max(bounds.right(), sample.x()), std::max(bounds.bottom(), sample.y())));
    // The scene repaints the whole projector widget for a geometry change.
    if (boundingRectFor(bounds) != boundingRect())
        prepareGeometryChange();
    m_whitePolyline = std::move(white);
    m_blackPolyline = std::move(black);
    takeCurveBounds();
}

// The blend that BlendLockScope is given around each change of the model here. It is null when
// there is no widget or the widget has no set.
const Blend* EdgeBlendGraphic::editedBlend() const {
    const PlyraControl::Set* set = m_projectorWidget ? m_projectorWidget->getSet() : nullptr;
    return set ? set->getBlend() : nullptr;
}

// ---- Public operations ----

PlyraProjectorUID EdgeBlendGraphic::getUID() {
    return m_projectorWidget ? *m_projectorWidget->getUID() : PlyraProjectorUID();
}

bool EdgeBlendGraphic::isEdgeBlendValid() const {
    return m_edgeBlend && m_edgeBlend->id() == m_edgeBlendId;
}

void EdgeBlendGraphic::setEdgeBlendSelected(bool selected) {
    const bool changed = selected != m_edgeBlendSelected;
    m_edgeBlendSelected = selected;
    // A selected blend lies above siblings at 0, so it is painted over them and gets the mouse
    // first where they overlap.
    setZValue(selected ? 1 : 0);
    if (changed)
        Q_EMIT ctrlPtsSelectionChanged();
    // Key events go to the item with focus, so a blend with selected points takes it to let the
    // arrow keys and Delete work at once.
    if (selected && !m_selection.empty())
        setFocus(Qt::OtherFocusReason);
    update();
}

// Resets selection, pressed curve and hover state. The signal comes last and is sent only if
// points were selected, so receivers that ask for the selection find it already empty.
void EdgeBlendGraphic::deselectPointsAndCurves() {
    const bool hadSelection = !m_selection.empty();
    m_selectedCurve = -1;
    m_selection.clear();
    m_currentPoint = nullptr;
    m_pressedCurve = -1;
    m_hoveredPoint = nullptr;
    m_hoveredCurve = -1;
    enableAddPointCursor(true);
    if (hadSelection)
        Q_EMIT ctrlPtsSelectionChanged();
}

// Walks the white points forwards and the black ones backwards, which makes one ring around the
// blend, and widens it by a 50 unit stroke, 25 to each side. White at (0,0), (0,100) and black at
// (50,0), (50,100) give the ring (0,0), (0,100), (50,100), (50,0), (0,0) and an area from x -25 to
// 75. Without points the path is empty.
QPainterPath EdgeBlendGraphic::blendArea() {
    QPolygonF polygon;
    for (const auto& p : m_whitePoints)
        polygon << toQPoint(*p->point);
    for (auto it = m_blackPoints.rbegin(); it != m_blackPoints.rend(); ++it)
        polygon << toQPoint(*(*it)->point);
    if (!polygon.isEmpty())
        polygon << polygon.front();
    QPainterPath path;
    path.addPolygon(polygon);
    QPainterPathStroker stroker;
    stroker.setWidth(kAreaStrokeWidth);
    stroker.setJoinStyle(Qt::RoundJoin);
    return path.united(stroker.createStroke(path)).simplified();
}

std::vector<Point<float, 2>> EdgeBlendGraphic::getSelectedPoints() {
    std::vector<Point<float, 2>> points;
    for (const PointObject* p : m_selection)
        points.push_back({float(p->point->x), float(p->point->y)});
    return points;
}

// Asks for a new point through an undo command; the model changes when that command calls
// addControlPoints. The spacing is measured from the nearest place on the edge, not from the
// position clicked. With that place at (100,0), a control point at (105,8) is about 9.4 away and
// blocks the new one, while one at (106,8) is exactly 10 away and does not.
void EdgeBlendGraphic::addPoint(Point<double, 2> pos) {
    if (!m_edgeBlend)
        return;
    const Point<double, 2> closest = m_edgeBlend->getClosestPointOnEdge(pos);
    for (const PointObjects* points : {&m_whitePoints, &m_blackPoints})
        for (const auto& p : *points)
            if ((*p->point - closest).length() < kMinimumPointSpacing) {
                m_selection.clear();
                update();
                return;
            }
    // Curve index, t and UID are still unknown and are passed as invalid or empty values. The
    // rebuild in addControlPoints reads index and t back from the model and creates the UID.
    Q_EMIT addUndoCommand(new AddControlPointsCommand(
        this,
        PointInfo_2Dim(pos.x, pos.y, pos.x, pos.y, PointObject::INVALID_INDEX, PointObject::INVALID_T, std::wstring()),
        false, false, nullptr));
}

void EdgeBlendGraphic::deleteSelectedControlPoints() {
    if (m_selection.empty())
        return;
    // Only inner points are named: the model keeps the ends of its curves, and the undo of a
    // deletion that named an end would add a second point at the end's place, freeing the kept
    // one, whose address a later point could take together with its UID.
    UIDSet uids;
    for (const PointObject* p : m_selection)
        if (!isEndPoint(p))
            uids.insert(p->getUID());
    // With nothing but end points selected there is nothing to delete, so the selection is dropped
    // and no undo step arises.
    if (uids.empty()) {
        m_selection.clear();
        m_selectedCurve = -1;
        Q_EMIT ctrlPtsSelectionChanged();
        update();
        return;
    }
    // The selection is left as it is here; deleteControlPoints clears it through refreshControl
    // when it removes the points.
    Q_EMIT addUndoCommand(new DeleteControlPointsCommand(this, uids, false, nullptr));
}

// ---- Edits through the undo commands ----

EdgeBlendGraphic::AddedPoints EdgeBlendGraphic::addPointsToEdgeBlend(const PointInfoSet& points) {
    // Each info is kept together with the address the model returned for it, because the UID and
    // the exact position are needed again once the point objects exist. One lock spans all the
    // additions.
    AddedPoints added;
    const BlendLockScope lock(editedBlend());
    for (const PointInfo_2Dim& info : points)
        added.emplace_back(info, m_edgeBlend->addPoint(info.position, info.index, info.t));
    return added;
}

// Compares the requested position of each added point with the place where the model put it and
// returns the differences above 1e-7. A point requested at (100,50) and placed at (100,48) gives
// (0,2). The point objects must have been rebuilt first, otherwise the lookup fails and this
// throws.
std::vector<std::pair<EdgeBlendGraphic::PointObject*, Point<double, 2>>> EdgeBlendGraphic::calculatedAddedPointDeltas(
    const AddedPoints& added) {
    std::vector<std::pair<PointObject*, Point<double, 2>>> deltas;
    for (const auto& [info, modelPoint] : added) {
        PointObject* object = getPointFromVector(
            m_edgeBlend->getCurve(modelPoint) == EdgeBlend::WhiteCurve ? m_whitePoints : m_blackPoints, modelPoint);
        if (!object)
            PLYRA_THROW(PlyraException::InvalidArgument, L"Identifiable point cannot be null");
        const Point<double, 2> delta = info.position - *object->point;
        if (!areEqualWithinTolerance(delta.x, 0.0, kDeltaTolerance) ||
            !areEqualWithinTolerance(delta.y, 0.0, kDeltaTolerance))
            deltas.emplace_back(object, delta);
    }
    return deltas;
}

// Adds the points to the model, rebuilds both lists and returns the UIDs under which the points
// are now known. With `exact` the points are then shifted to the requested positions, for a place
// the model did not take over as given. Without an edge blend the result is empty.
IProjectorGraphic::UIDSet EdgeBlendGraphic::addControlPoints(const PointInfoSet& points, bool exact) {
    UIDSet uids;
    if (!m_edgeBlend)
        return uids;
    const AddedPoints added = addPointsToEdgeBlend(points);
    // Both lists are rebuilt, since a point may have gone to either curve. The added pairs carry
    // the UIDs to be used again.
    initializeIdentifiablePointsFromSource(m_blackPoints, pointsOf(m_edgeBlend->getBlackCurve()), added);
    initializeIdentifiablePointsFromSource(m_whitePoints, pointsOf(m_edgeBlend->getWhiteCurve()), added);
    for (const auto& pair : added) {
        const PointObject* object = getPointFromVector(
            m_edgeBlend->getCurve(pair.second) == EdgeBlend::WhiteCurve ? m_whitePoints : m_blackPoints, pair.second);
        if (!object)
            PLYRA_THROW(PlyraException::GeneralError,
                        L"Cannot find reqested point in the control point collection; model inconsistency detected!");
        uids.insert(object->getUID());
    }
    // The decltype expression is just an empty list of the same type for the case without `exact`.
    const auto deltas = exact ? calculatedAddedPointDeltas(added) : decltype(calculatedAddedPointDeltas(added)){};
    // A correction moves points of the model, so the curves have to be sampled after it and not
    // before. The lock ends before the sampling and the signal.
    if (!deltas.empty()) {
        {
            const BlendLockScope lock(editedBlend());
            for (const auto& [object, delta] : deltas)
                *object->point += delta;
        }
        genCurvePts();
        resetBounds();
        Q_EMIT ctrlPtsMoved();
    } else {
        // No correction was needed: the selection is dropped. An exact addition reports moved
        // points, a plain one a changed selection.
        m_selection.clear();
        m_selectedCurve = -1;
        genCurvePts();
        if (exact) {
            resetBounds();
            Q_EMIT ctrlPtsMoved();
        } else {
            Q_EMIT ctrlPtsSelectionChanged();
        }
    }
    update();
    return uids;
}

// Deletes the named points from the model; UIDs without a point object are passed over. The
// objects of deleted points stay in the lists until refreshControl rebuilds them, so nothing may
// read their coordinates in between.
void EdgeBlendGraphic::deleteControlPoints(const UIDSet& uids) {
    if (uids.empty() || !m_edgeBlend)
        return;
    {
        const BlendLockScope lock(editedBlend());
        for (const PointObjects* points : {&m_blackPoints, &m_whitePoints})
            for (const auto& p : *points)
                if (uids.count(p->getUID()))
                    m_edgeBlend->deletePoint(p->point);
    }
    // This also clears the selection and asks the layer to update, which has to precede the signal
    // so that receivers meet lists that match the model.
    refreshControl(true);
    Q_EMIT ctrlPtsMoved();
}

// Shifts each point by the delta given for its UID. UIDs that match no point are ignored, and if
// none matches, there is neither a repaint nor a signal.
void EdgeBlendGraphic::moveControlPoints(const MoveSet& moves) {
    if (moves.empty())
        return;
    bool moved = false;
    {
        const BlendLockScope lock(editedBlend());
        for (const PointObjects* points : {&m_whitePoints, &m_blackPoints})
            for (const auto& p : *points)
                if (const auto* pair = getPairWithMatchingUID(moves, p->getUID())) {
                    *p->point += pair->second;
                    moved = true;
                }
    }
    if (!moved)
        return;
    // No point came or went, so the objects stay and the curves are sampled again without a
    // rebuild.
    resampleCurves();
    Q_EMIT ctrlPtsMoved();
    // The move asked for a new picture: the curves are shown with it.
    if (m_blendLayer)
        m_blendLayer->repaintWithNextPicture();
    else
        update();
}

// Describes a point by its present coordinates, entered for both positions of the info, with the
// curve index and t of the last rebuild. Throws for an unknown UID, so callers have to ask while
// the point still exists.
IProjectorGraphic::PointInfo_2Dim EdgeBlendGraphic::getPointInformation(const std::wstring& uid) const {
    for (const PointObjects* points : {&m_whitePoints, &m_blackPoints})
        for (const auto& p : *points)
            if (p->getUID() == uid)
                return PointInfo_2Dim(p->point->x, p->point->y, p->point->x, p->point->y, p->index, p->t, uid);
    PLYRA_THROW(PlyraException::GeneralError, L"A point with a matching UID could not be found");
}

// ---- Selection and movement ----

std::vector<std::wstring> EdgeBlendGraphic::selectedUIDs() const {
    std::vector<std::wstring> uids;
    for (const PointObject* p : m_selection)
        uids.push_back(p->getUID());
    return uids;
}

// An empty string stands for no current point; hoveredPointUID follows the same rule.
std::wstring EdgeBlendGraphic::currentPointUID() const {
    return m_currentPoint ? m_currentPoint->getUID() : std::wstring();
}

std::wstring EdgeBlendGraphic::hoveredPointUID() const {
    return m_hoveredPoint ? m_hoveredPoint->getUID() : std::wstring();
}

// Every value other than BlackCurve, including the -1 for no curve, selects the white points.
std::vector<std::wstring> EdgeBlendGraphic::curveUIDs(int curve) const {
    std::vector<std::wstring> uids;
    for (const auto& p : curve == EdgeBlend::BlackCurve ? m_blackPoints : m_whitePoints)
        uids.push_back(p->getUID());
    return uids;
}

// The ends are the first and last object of each list, so this depends on the lists keeping the
// curve's order. A single point counts as an end.
bool EdgeBlendGraphic::isEndPoint(const PointObject* point) const {
    for (const PointObjects* points : {&m_whitePoints, &m_blackPoints})
        if (!points->empty() && (points->front().get() == point || points->back().get() == point))
            return true;
    return false;
}

// Changes the step, not the point, so that the end lands on a screen border it would come close
// to. With a tolerance of 5 and a width of 1920, an end at x 1900 with a step of 17 would reach
// 1917; the step becomes 20. The two axes are treated separately, so near a corner both can snap.
void EdgeBlendGraphic::snapRule(const PointObject* end, Point<double, 2>& step) const {
    const double s = kSnapTolerance * getUnscaleFactor();
    const double w = m_edgeBlend->getScreenWidth();
    const double h = m_edgeBlend->getScreenHeight();
    const Point<double, 2> p = *end->point;
    const Point<double, 2> n = p + step;
    if (std::abs(n.x) < s)
        step.x = -p.x;
    else if (std::abs(n.x - w) < s)
        step.x = w - p.x;
    if (std::abs(n.y) < s)
        step.y = -p.y;
    else if (std::abs(n.y - h) < s)
        step.y = h - p.y;
}

// Reduces the step so that an end of the black curve slides along the screen border. On 1920 x
// 1080, an end at (500,0) with a step of (10,5) gets (10,0), as it may not leave the top. An end
// at (0,1070) with (30,20) gets (30,10): it reaches the corner and turns onto the bottom border
// within one step. An end that lies on no border, and does not go past one, stays where it is.
void EdgeBlendGraphic::borderRule(const PointObject* end, Point<double, 2>& step) const {
    const double w = m_edgeBlend->getScreenWidth();
    const double h = m_edgeBlend->getScreenHeight();
    const Point<double, 2> p = *end->point;
    // The vertical part is settled first because it decides whether the horizontal one is allowed.
    // The other way round a corner takes two steps: from (1900,0) a step of (30,10) yields (20,0),
    // and downward movement starts with the next one.
    double ey = (p.x == 0.0 || p.x == w) ? step.y : 0.0;
    if (p.y + ey < 0.0)
        ey = -p.y;
    else if (p.y + ey > h)
        ey = h - p.y;
    const double landed = p.y + ey;
    double ex = (landed == 0.0 || landed == h) ? step.x : 0.0;
    ex = std::clamp(p.x + ex, 0.0, w) - p.x;
    step = {ex, ey};
}

// Sends one undo command that shifts the selected points by a common delta. For a move not yet
// made, the border rule of each selected black end narrows that delta, which holds back the other
// selected points as well and keeps their arrangement. White ends are not snapped here.
void EdgeBlendGraphic::moveSelectedPoints(Point<double, 2> delta, bool alreadyApplied) {
    // A move already made by a drag is recorded as it was made: the rules were applied step by
    // step then, and the undo has to take back exactly that.
    if (!alreadyApplied && !m_blackPoints.empty()) {
        if (m_selection.count(m_blackPoints.front().get()))
            borderRule(m_blackPoints.front().get(), delta);
        if (m_selection.count(m_blackPoints.back().get()))
            borderRule(m_blackPoints.back().get(), delta);
    }
    MoveSet moves;
    for (const PointObject* p : m_selection)
        moves.insert({p->getUID(), delta});
    Q_EMIT addUndoCommand(new MoveControlPointsCommand(this, moves, alreadyApplied, false, nullptr));
}

// Makes the selection equal to the points inside the band, so points the band has left are
// deselected again. The signal is sent only when a point came or went.
void EdgeBlendGraphic::rubberBandSelectionChanged(const QRectF& band) {
    // A band pulled up or to the left has a negative size, which is turned round before the test.
    const QRectF rect = band.normalized();
    bool changed = false;
    for (const PointObjects* points : {&m_whitePoints, &m_blackPoints})
        for (const auto& p : *points) {
            const bool inside = rect.contains(toQPoint(*p->point));
            const bool selected = m_selection.count(p.get()) > 0;
            if (inside && !selected) {
                m_selection.insert(p.get());
                changed = true;
            } else if (!inside && selected) {
                m_selection.erase(p.get());
                changed = true;
            }
        }
    if (changed)
        Q_EMIT ctrlPtsSelectionChanged();
    if (!m_selection.empty())
        setFocus(Qt::OtherFocusReason);
    update();
}

// Returns the point whose square around its centre contains the position, or null. White points
// are tested first and win where they overlap black ones.
EdgeBlendGraphic::PointObject* EdgeBlendGraphic::controlPointWithMouse(QPointF pos) {
    const double r = kPointHitRadius * getUnscaleFactor();
    for (const auto& p : m_whitePoints)
        if (QRectF(p->point->x - r - 1.0, p->point->y - r - 1.0, 2 * r, 2 * r).contains(pos))
            return p.get();
    for (const auto& p : m_blackPoints)
        if (QRectF(p->point->x - r, p->point->y - r, 2 * r, 2 * r).contains(pos))
            return p.get();
    return nullptr;
}

// Tests the position against the rectangle around each polyline segment, widened by the margin on
// every side. This is coarser than the distance to the line, but the segments are short. The white
// curve wins where both match; -1 means neither.
int EdgeBlendGraphic::curveWithMouse(QPointF pos) {
    const double m = kCurveHitMargin * getUnscaleFactor();
    const auto near = [&](const std::vector<QPointF>& polyline) {
        for (std::size_t i = 1; i < polyline.size(); ++i)
            if (QRectF(polyline[i - 1], polyline[i]).normalized().adjusted(-m, -m, m, m).contains(pos))
                return true;
        return false;
    };
    if (near(m_whitePolyline))
        return EdgeBlend::WhiteCurve;
    if (near(m_blackPolyline))
        return EdgeBlend::BlackCurve;
    return -1;
}

// Chooses the previous or next point of the same curve by the direction in which the curve runs
// past the point. With points at y 0, 50 and 100, from the middle one Up gives y 0 and Down gives
// y 100. If the neighbours do not differ along the axis asked for, the point itself is returned,
// as it is when it belongs to neither list.
EdgeBlendGraphic::PointObject* EdgeBlendGraphic::getNeighboringPoint(PointObject* point,
                                                                     IProjectorGraphic::Direction direction) {
    const PointObjects* curve = nullptr;
    std::size_t a = 0;
    for (const PointObjects* points : {&m_whitePoints, &m_blackPoints}) {
        auto it = std::find_if(points->begin(), points->end(),
                               [&](const std::unique_ptr<PointObject>& p) { return p.get() == point; });
        if (it != points->end()) {
            curve = points;
            a = std::size_t(it - points->begin());
            break;
        }
    }
    if (!curve)
        return point;
    // At an end of the curve the point stands in for the missing neighbour, so moving past the end
    // stays on it.
    PointObject* prev = (*curve)[a == 0 ? a : a - 1].get();
    PointObject* next = (*curve)[a + 1 == curve->size() ? a : a + 1].get();
    const double dx = next->point->x - prev->point->x;
    const double dy = next->point->y - prev->point->y;
    switch (direction) {
    case Left: return dx < 0 ? next : (dx > 0 ? prev : point);
    case Right: return dx > 0 ? next : (dx < 0 ? prev : point);
    case Up: return dy < 0 ? next : (dy > 0 ? prev : point);
    case Down: return dy > 0 ? next : (dy < 0 ? prev : point);
    }
    return point;
}

// ---- Events ----

void EdgeBlendGraphic::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    Q_EMIT clearToolTip();
    m_hoveredPoint = controlPointWithMouse(event->pos());
    // A point has precedence over the curve below it, so at most one of the two is marked as
    // hovered.
    m_hoveredCurve = m_hoveredPoint ? -1 : curveWithMouse(event->pos());
    enableAddPointCursor(!m_hoveredPoint);
    updateCursor(event->modifiers());
    update();
}

void EdgeBlendGraphic::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    m_hoveredPoint = nullptr;
    m_hoveredCurve = -1;
    enableAddPointCursor(true);
    update();
}

void EdgeBlendGraphic::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    ProjectorGraphic::mousePressEvent(event);
    // The offset sums up what the drag has really applied, so it has to start at zero with each
    // press.
    m_dragOffset = QPointF(0, 0);
    if (auto* canvas = qobject_cast<CanvasScene*>(scene()))
        canvas->exclusivelySelect(m_projectorWidget);

    const QPointF pos = event->pos();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool right = event->button() == Qt::RightButton;
    m_currentPoint = controlPointWithMouse(pos);
    m_pressedCurve = curveWithMouse(pos);

    if (m_currentPoint) {
        // A plain press on a point that is already selected keeps the whole selection, so that a
        // group can be dragged. If the mouse is released without a move, mouseReleaseEvent narrows
        // the selection to m_pressedSet.
        const bool selected = m_selection.count(m_currentPoint) > 0;
        if (!ctrl && !shift && !selected) {
            m_selection.clear();
            m_selectedCurve = -1;
        }
        m_pressedSet.clear();
        // Ctrl on a selected point takes it out of the selection and leaves the pressed set empty.
        if (ctrl && selected) {
            m_selection.erase(m_currentPoint);
            m_selectedCurve = -1;
        } else {
            m_pressedSet.insert(m_currentPoint);
            m_selection.insert(m_currentPoint);
        }
    } else if (modifiers.testFlag(Qt::AltModifier) && !right) {
        runGuarded([&] { addPoint(toPoint(pos)); });
        setCursor(Qt::ArrowCursor);
        event->accept();
        return;
    } else if (m_pressedCurve == -1) {
        // A press beside points and curves clears the selection. The left button then starts a
        // rubber band; a right press is ignored, which lets Qt offer it to the items below.
        m_selection.clear();
        m_selectedCurve = -1;
        Q_EMIT ctrlPtsSelectionChanged();
        update();
        if (right)
            event->ignore();
        else
            startRubberBanding();
        return;
    } else {
        // A press on a curve selects all of its points, so a drag that follows moves the curve as
        // a whole.
        m_selectedCurve = m_pressedCurve;
        m_selection.clear();
        for (const auto& p : m_pressedCurve == EdgeBlend::BlackCurve ? m_blackPoints : m_whitePoints)
            m_selection.insert(p.get());
    }
    if (right)
        event->ignore();
    else
        event->accept();
    update();
    Q_EMIT ctrlPtsSelectionChanged();
}

void EdgeBlendGraphic::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    ProjectorGraphic::mouseMoveEvent(event);
    if (isRubberBanding() || m_selection.empty() || !event->buttons().testFlag(Qt::LeftButton) || !m_edgeBlend)
        return;
    // Stays on across the moves of a drag and is switched off again in mouseReleaseEvent.
    setMouseMoveUndoMacro(true);
    // The step is what the pointer has covered beyond the offset already applied. Movement that a
    // rule held back is therefore offered again: with the pointer 30 to the right and 20 applied,
    // the next step still contains the missing 10.
    Point<double, 2> step = toPoint(mouseDelta(event) - m_dragOffset);
    // Both rules work on the one step shared by the selected points. White ends snap first and
    // black ends are held to the border afterwards, so the border rule has the last word.
    const auto ruleFor = [&](const PointObjects& points, bool white) {
        for (const PointObject* end : {points.front().get(), points.back().get()}) {
            if (!m_selection.count(const_cast<PointObject*>(end)))
                continue;
            if (white)
                snapRule(end, step);
            else
                borderRule(end, step);
            // With a single point front and back are the same object, and the rule must not run on
            // it twice.
            if (points.size() == 1)
                break;
        }
    };
    if (!m_whitePoints.empty())
        ruleFor(m_whitePoints, true);
    if (!m_blackPoints.empty())
        ruleFor(m_blackPoints, false);
    // Adds the step as the rules left it, not the pointer's movement, since this sum is what the
    // undo command takes back.
    m_dragOffset += toQPoint(step);
    {
        const BlendLockScope lock(editedBlend());
        for (PointObject* p : m_selection)
            *p->point += step;
    }
    // The bounds just grow during the drag, and ctrlPtsMoved waits for the release.
    genCurvePts();
    update();
}

void EdgeBlendGraphic::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    ProjectorGraphic::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrlOrShift = modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::ShiftModifier);
    // A drag whose pointer came back to the press point may still have moved the points (the
    // end rules change steps), so what was applied counts as much as the pointer.
    const bool moved = hasMovedSincePress(event) || !m_dragOffset.isNull();
    if (!moved) {
        if (!m_currentPoint || ctrlOrShift) {
            // A click without a point, outside the area of this blend, is handed to the layer to
            // select a blend at that place.
            if (!m_currentPoint && !blendArea().contains(event->pos()) && m_blendLayer)
                m_blendLayer->selectEdgeBlendAt(event->pos());
        } else {
            // A plain click on a point of a group leaves just that point selected; this could not
            // happen on the press, when a drag of the group was still possible.
            m_selection = m_pressedSet;
            m_selectedCurve = -1;
            Q_EMIT ctrlPtsSelectionChanged();
        }
    } else if (m_currentPoint || m_pressedCurve != -1) {
        runGuarded([&] {
            // Passing true marks the move as already made, so the command records the offset with
            // no rule applied a second time.
            moveSelectedPoints(toPoint(m_dragOffset), true);
            resetBounds();
            Q_EMIT ctrlPtsMoved();
        });
    }
    // Comes after the command has been sent, so the command still falls within the drag's macro
    // setting.
    setMouseMoveUndoMacro(false);
    update();
}

void EdgeBlendGraphic::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    // These keys are left to others: an ignored key event is passed on by Qt. Other keys are
    // accepted below even when they do nothing here.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || (ctrl && (key == Qt::Key_C || key == Qt::Key_V))) {
        event->ignore();
        return;
    }
    event->accept();
    if (event->matches(QKeySequence::Delete)) {
        runGuarded([&] { deleteSelectedControlPoints(); });
        return;
    }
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
    if (arrow == std::end(arrows))
        return;
    Point<double, 2> step = arrow->step;
    const Direction direction = arrow->direction;
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // Ctrl moves the selection by 1 pixel, Ctrl with Shift by 0.1 and Alt by 10. Ctrl is tested
    // first, so Ctrl with Alt moves by 1. Each key press sends its own undo command.
    if (ctrl) {
        if (shift)
            step *= 0.1;
        runGuarded([&] { moveSelectedPoints(step, false); });
        return;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        step *= 10.0;
        runGuarded([&] { moveSelectedPoints(step, false); });
        return;
    }
    if (m_selection.empty())
        return;
    // Without modifiers the arrow goes from point to point, starting at the current point or, if
    // there is none, at the first of the selection. Shift keeps the points selected so far and so
    // extends the selection.
    PointObject* next = getNeighboringPoint(m_currentPoint ? m_currentPoint : *m_selection.begin(), direction);
    if (!shift) {
        m_selectedCurve = -1;
        m_selection.clear();
    }
    m_selection.insert(next);
    m_currentPoint = next;
    Q_EMIT ctrlPtsSelectionChanged();
    update();
}

// ---- Painting ----

bool EdgeBlendGraphic::isActive() const {
    return m_edgeBlendSelected && isEnabled();
}

void EdgeBlendGraphic::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The curves come first so that the label and the points lie on top of them. An unselected or
    // disabled blend shows its curves alone.
    paintCurves(painter);
    if (isEnabled() && m_edgeBlendSelected) {
        paintPercentage(painter);
        paintPoints(painter);
    }
    ProjectorGraphic::paint(painter, option, widget);
}

void EdgeBlendGraphic::paintCurves(QPainter* painter) {
    // Pen widths are multiplied by the unscale factor, which offsets the zoom of the view.
    const double u = getUnscaleFactor();
    const bool active = isActive();
    const QPen plain(QColor(0, 0, 0), u);
    const QPen outline(QColor(0, 0, 0), 3 * u);
    const auto draw = [&](const std::vector<QPointF>& polyline, const QPen& pen) {
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(polyline.data(), int(polyline.size()));
    };
    const struct {
        const std::vector<QPointF>* polyline;
        int curve;
        QColor inactive;
    } curves[] = {{&m_whitePolyline, EdgeBlend::WhiteCurve, kInactiveWhite},
                  {&m_blackPolyline, EdgeBlend::BlackCurve, kInactiveBlack}};
    for (const auto& c : curves) {
        if (!active) {
            draw(*c.polyline, QPen(c.inactive, u));
        } else if (c.curve == m_selectedCurve) {
            // The wide black line goes first and the coloured one over it. At widths 3 and 1.5 a
            // black rim of 0.75 remains on each side.
            draw(*c.polyline, outline);
            if (hasFocus())
                draw(*c.polyline,
                     c.curve == m_pressedCurve ? QPen(kSelectedColour, 2 * u) : QPen(kSelectedColour, 1.5 * u));
            else
                draw(*c.polyline, QPen(kUnfocusedColour, 1.5 * u));
        } else if (c.curve == m_hoveredCurve) {
            draw(*c.polyline, outline);
            draw(*c.polyline, QPen(QColor(255, 255, 255), 1.5 * u));
        } else {
            draw(*c.polyline, plain);
        }
    }
    // The lines joining the ends close the outline of the blend; they need at least one sample of
    // each curve.
    if (active && !m_whitePolyline.empty() && !m_blackPolyline.empty()) {
        painter->setPen(plain);
        painter->drawLine(m_blackPolyline.front(), m_whitePolyline.front());
        painter->drawLine(m_blackPolyline.back(), m_whitePolyline.back());
    }
}

void EdgeBlendGraphic::paintPoints(QPainter* painter) {
    const double u = getUnscaleFactor();
    const bool focus = hasFocus();
    for (const PointObjects* points : {&m_whitePoints, &m_blackPoints}) {
        const bool white = points == &m_whitePoints;
        for (std::size_t i = 0; i < points->size(); ++i) {
            PointObject* p = (*points)[i].get();
            const bool selected = m_selection.count(p) > 0;
            bool large = true;
            // The first match decides: current point, other selected points with focus, selected
            // points without focus, hovered point, and last the small plain mark. A selected point
            // under the mouse therefore keeps its selection colour.
            if (selected && focus && p == m_currentPoint) {
                painter->setBrush(QColor(255, 223, 128, 255));
            } else if (selected && focus) {
                painter->setBrush(QColor(255, 192, 0, 128));
            } else if (selected) {
                painter->setBrush(QColor(192, 192, 192, 128));
            } else if (p == m_hoveredPoint) {
                painter->setBrush(QColor(255, 255, 255, 128));
            } else {
                large = false;
                painter->setBrush(white ? QColor(255, 255, 255, 255) : QColor(0, 0, 0, 255));
                // A pen of width 0 is cosmetic in Qt and stays one pixel wide at any zoom.
                painter->setPen(white ? QPen(QColor(0, 0, 0), 0) : QPen(Qt::NoPen));
            }
            if (large)
                painter->setPen(QPen(QColor(0, 0, 0), u));
            const double radius = (large ? 6.5 : 3.5) * u;
            const double side = (large ? 13.0 : 7.0) * u;
            const QPointF centre = toQPoint(*p->point);
            // The ends are drawn as squares and inner points as circles, which shows the points
            // that cannot be deleted.
            if (i == 0 || i + 1 == points->size())
                painter->drawRect(QRectF(int(centre.x() - side / 2), int(centre.y() - side / 2), int(side), int(side)));
            else
                painter->drawEllipse(centre, radius, radius);
        }
    }
}

// Labels a blend of constant width with its share of the screen and its size in pixels. With black
// at x 0 and white at x 192 on a width of 1920, the label reads 10.0% and 192 pixels, centred at x
// 96. Curves that are not both horizontal or both vertical get no label, nor does a blend under 1
// percent.
void EdgeBlendGraphic::paintPercentage(QPainter* painter) {
    const double u = getUnscaleFactor();
    if (u > kLabelUnscaleLimit || m_whitePoints.empty() || m_blackPoints.empty())
        return;
    const auto straight = [](const PointObjects& points, bool horizontal) {
        const Point<double, 2>& first = *points.front()->point;
        // A curve is straight when each of its points agrees with the first one in the coordinate
        // across it.
        return std::all_of(points.begin(), points.end(), [&](const std::unique_ptr<PointObject>& p) {
            return areEqualWithinTolerance(horizontal ? p->point->y : p->point->x, horizontal ? first.y : first.x,
                                           kStraightTolerance);
        });
    };
    const double width = m_edgeBlend->getScreenWidth();
    const double height = m_edgeBlend->getScreenHeight();
    const Point<double, 2>& black = *m_blackPoints.front()->point;
    const Point<double, 2>& white = *m_whitePoints.front()->point;
    const bool horizontal = straight(m_whitePoints, true) && straight(m_blackPoints, true);
    const bool vertical = !horizontal && straight(m_whitePoints, false) && straight(m_blackPoints, false);
    if (!horizontal && !vertical)
        return;
    const double d = horizontal ? std::abs(black.y - white.y) : std::abs(black.x - white.x);
    const double fraction = d / (horizontal ? height : width);
    const QPointF centre =
        horizontal ? QPointF(width / 2, (black.y + white.y) / 2) : QPointF((black.x + white.x) / 2, height / 2);
    if (fraction * 100 < 1)
        return;

    QFont font;
    // QFont does not accept a pixel size of 0, which the conversion to int would give at a high
    // zoom.
    font.setPixelSize(std::max(1, int(12 * u)));
    painter->setFont(font);
    painter->setBrush(QColor(0, 0, 0));
    painter->setPen(QColor(0, 0, 0));
    const QString text =
        QString::number(fraction * 100, 'f', 1) + QStringLiteral("%\n") + QString::number(d, 'f', 0) + " pixels";
    QRectF rect = painter->boundingRect(QRectF(0, 0, 80 * u, 20 * u), Qt::AlignCenter, text);
    rect.moveCenter(centre);
    painter->drawText(rect, Qt::AlignCenter, text);
    // Draws a line from each curve to the near side of the label. With curves at x 0 and 192 and a
    // label from 56 to 136, the lines run from 192 to 136 and from 0 to 56.
    if (vertical) {
        const double y = height / 2;
        painter->drawLine(QPointF(std::max(black.x, white.x), y), QPointF(rect.right(), y));
        painter->drawLine(QPointF(std::min(black.x, white.x), y), QPointF(rect.left(), y));
    } else {
        const double x = width / 2;
        painter->drawLine(QPointF(x, std::min(black.y, white.y)), QPointF(x, rect.top()));
        painter->drawLine(QPointF(x, std::max(black.y, white.y)), QPointF(x, rect.bottom()));
    }
}
