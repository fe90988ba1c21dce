/*
 * Draws a projector's brightness points, their labels and the polylines through them, and turns
 * mouse and key input into edits of the map. Undoable edits go round by a command: a handler emits
 * addUndoCommand, and the command comes back through addControlPoints, deleteControlPoints,
 * moveControlPoints or changePointIntensities. Polyline creation, segment deletion and mirroring
 * write the map directly, and a drag writes it first and is recorded at the release. Every write
 * holds the set's lock through MapEdit, and signals go out after that scope has ended. The
 * selection holds point indices, whereas commands name points by UID.
 */
#include "PlyraMain/canvas/BrightnessGrid.h"

#include "PlyraMain/canvas/BrightnessMapCommand.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/GainControlWidget.h"
#include "PlyraMain/canvas/ICanvasHost.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraUILogic/AddControlPointsCommand.h"
#include "PlyraUILogic/ChangeGlobalIntensityCommand.h"
#include "PlyraUILogic/ChangeIntensityValuesCommand.h"
#include "PlyraUILogic/DeleteControlPointsCommand.h"
#include "PlyraUILogic/MoveControlPointsCommand.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/blend/PointUIDCreator.h"
#include "PlyraControl/document/Set.h"
#include "Devices/Images.h"
#include "Common/CriticalSectionLock.h"
#include "Qt/HVLQtGui/WidgetPlacement.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

const double kPointHitRadius = 8.0;     // screen pixels
const double kPolylineHitRadius = 4.0;  // screen pixels
// No point is added nearer than this to another one, in raster pixels.
const double kMinimumPointSpacing = 10.0;
// For intensities, where 1.0 is shown as 100.0: values closer together than this count as equal.
const double kTolerance = 1e-7;
const double kLabelOffset = 6.0;
const double kSmallStep = 0.001;
const double kLargeStep = 0.01;
// The intensity of a new point is sampled from the map rendered at a fifth of the raster.
const int kSampleReduction = 5;
// In raster pixels: a point nearer than this to the selection's centre on both axes has no usable
// angle in sortSelectedControlPoints.
const float kCentreTolerance = 1e-6f;

const QColor kSelectedFocused(255, 192, 0, 128);
const QColor kActiveFocused(255, 223, 128);
const QColor kSelectedUnfocused(192, 192, 192, 128);
const QColor kHovered(255, 255, 255, 128);
const QColor kHalfBlack(0, 0, 0, 128);
const QColor kHoveredLabelBox(128, 128, 128, 64);
const QColor kLabelBox(192, 192, 192, 64);
const QColor kLabelBoxOutline(192, 192, 192);

QPointF toQPoint(const Point<float, 2>& p) {
    return QPointF(p.x, p.y);
}

Point<float, 2> toPoint(const QPointF& p) {
    return {float(p.x()), float(p.y())};
}

QPen linePen(const QColor& colour, double width) {
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// A percentage with one decimal: 0.7554 becomes 75.5.
QString intensityText(float intensity) {
    return QString::number(double(intensity) * 100.0, 'f', 1);
}

}  // namespace

BrightnessGrid::BrightnessGrid(BrightnessUniformity* map, const QGraphicsView* view, ProjectorWidget* widget,
                               QGraphicsItem* parent)
    : ProjectorGraphic(view, widget, parent), m_map(map), m_projectorWidget(widget), m_iProjectorWidget(widget) {
    // resetBounds is the one method that accepts a null map, and then gives an item without
    // extent. The methods that read or edit the map need a real one.
    resetBounds();
}

BrightnessGrid::~BrightnessGrid() = default;

// ---- Reading the map ----

CriticalSectionLock* BrightnessGrid::mapLock() const {
    // Null without a widget or without a set. MapEdit then holds nothing and the edit goes ahead
    // unlocked.
    PlyraControl::Set* set = m_projectorWidget ? m_projectorWidget->getSet() : nullptr;
    return set ? &set->getLock() : nullptr;
}

namespace {

// Holds the set's lock, when there is one, for the scope.
class MapEdit {
public:
    explicit MapEdit(CriticalSectionLock* lock) {
        if (lock)
            m_hold = std::unique_lock<CriticalSectionLock>(*lock);
    }

private:
    std::unique_lock<CriticalSectionLock> m_hold;
};

}  // namespace

// The selection is a plain vector searched from the front, because its order carries meaning:
// createPolylineFromSelected joins the points in that order, and showGainControl falls back on the
// last one.
bool BrightnessGrid::isSelected(int point) const {
    return std::find(m_selection.begin(), m_selection.end(), point) != m_selection.end();
}

void BrightnessGrid::removeFromSelection(int point) {
    m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), point), m_selection.end());
}

// The indices remembered here belong to the map as it was. After a deletion or a replaced map they
// may name nothing or something else, so all of them go. Nothing is emitted: the callers announce
// the change themselves, once the lock is released.
void BrightnessGrid::forgetSelectionState() {
    m_selection.clear();
    m_pressPicks.clear();
    m_activePoint = -1;
    m_selectedPolyline = -1;
    m_selectedSegment = {-1, -1};
    m_hoveredPoint = -1;
    m_hoveredLabel = -1;
    m_hoveredPolyline = -1;
}

void BrightnessGrid::resetBounds() {
    // Qt wants this call before the bounding rectangle changes, or the scene goes on using the old
    // one. The new rectangle covers the raster and every point: on a raster 1920 wide, a point at
    // x = 1950 pushes the right edge out to it.
    prepareGeometryChange();
    const Point<int, 2> resolution = m_map ? m_map->getResolution() : Point<int, 2>(0, 0);
    ProjectorGraphic::resetBounds(QPointF(0, 0));
    growBounds(QPointF(resolution.x, resolution.y));
    if (m_map)
        for (auto it = m_map->pointBegin(); it != m_map->pointEnd(); ++it)
            growBounds(toQPoint(it->second.position));
}

// Positions in selection order. An index whose point is gone is left out, so the result can be
// shorter than the selection.
std::vector<Point<float, 2>> BrightnessGrid::getSelectedPoints() {
    std::vector<Point<float, 2>> points;
    for (int index : m_selection)
        if (const BUPoint* point = m_map->getBUPoint(index))
            points.push_back(point->position);
    return points;
}

// Either kind counts, a whole polyline or a single segment; -1 stands for none in both. addBUPoint
// asks this to learn whether the new point will go into a polyline.
bool BrightnessGrid::isSegmentSelected() const {
    return m_selectedPolyline != -1 || m_selectedSegment.first != -1;
}

// ---- Hit tests ----

int BrightnessGrid::buPointWithMouse(QPointF pos) const {
    double distance = 0.0;
    const int found = m_map->findClosestBUPoint(toPoint(pos), distance);
    // The distance is measured in the map, the radius on the screen: with an unscale factor of 2,
    // the 8 pixels of the radius reach 16 in the map. The polyline and segment tests below scale
    // their radius in the same way.
    return found != -1 && distance <= kPointHitRadius * getUnscaleFactor() ? found : -1;
}

int BrightnessGrid::buPolylineWithMouse(QPointF pos) const {
    double distance = 0.0;
    const int found = m_map->findClosestBUPolyline(toPoint(pos), distance);
    return found != -1 && distance <= kPolylineHitRadius * getUnscaleFactor() ? found : -1;
}

std::pair<int, int> BrightnessGrid::buSegmentWithMouse(int polyline, QPointF pos) const {
    double distance = 0.0;
    const std::pair<int, int> found = m_map->findClosestBUSegment(polyline, toPoint(pos), distance);
    // The pair holds the point indices of the segment's two ends; {-1, -1} means that no segment
    // lies near enough.
    if (found.first == -1 || distance > kPolylineHitRadius * getUnscaleFactor())
        return {-1, -1};
    return found;
}

// The index must name an existing point, as it is dereferenced without a test. boxRect checks it
// first, and paintPoints takes it from the map's own iteration.
PointLabelAttributes BrightnessGrid::labelOf(int point, bool bold) const {
    const BUPoint* p = m_map->getBUPoint(point);
    const Point<int, 2> resolution = m_map->getResolution();
    return getPointLabelAttributes(intensityText(p->intensity), toQPoint(p->position),
                                   QPointF(resolution.x, resolution.y), kLabelOffset, bold);
}

// The clickable box of a point's label, measured in bold as a selected label is drawn. Without
// allLabels only selected points have one. An empty rectangle contains no position, so
// labelWithMouse needs no separate test for points without a box.
QRectF BrightnessGrid::boxRect(int point, bool allLabels) const {
    if (!m_map->getBUPoint(point) || (!allLabels && !isSelected(point)))
        return QRectF();
    return labelOf(point, true).highlightRect;
}

// Where boxes overlap, the first point in the map's iteration order wins.
int BrightnessGrid::labelWithMouse(QPointF pos, bool allLabels) const {
    for (auto it = m_map->pointBegin(); it != m_map->pointEnd(); ++it)
        if (boxRect(it->first, allLabels).contains(pos))
            return it->first;
    return -1;
}

// Each direction covers the quarter of the plane between the two diagonals through the point, with
// y growing downwards. An offset of (30, -10) lies to the right, since 30 >= 10, and not up, since
// -10 is not <= -30. A point exactly on a diagonal, such as (20, 20), belongs to both Right and
// Down, and one at the same place to all four. Returns -1 when the quarter is empty.
int BrightnessGrid::getNeighboringPoint(int point, Direction direction) const {
    const BUPoint* a = m_map->getBUPoint(point);
    if (!a)
        return -1;
    int best = -1;
    double bestDistance = 0.0;
    for (auto it = m_map->pointBegin(); it != m_map->pointEnd(); ++it) {
        if (it->first == point)
            continue;
        const double dx = double(it->second.position.x) - a->position.x;
        const double dy = double(it->second.position.y) - a->position.y;
        bool candidate = true;
        switch (direction) {
        case Left: candidate = dx <= -std::abs(dy); break;
        case Right: candidate = dx >= std::abs(dy); break;
        case Up: candidate = dy <= -std::abs(dx); break;
        case Down: candidate = dy >= std::abs(dx); break;
        }
        const double distance = std::hypot(dx, dy);
        // The strict comparison keeps the earlier of two equally distant points.
        if (candidate && (best == -1 || distance < bestDistance)) {
            best = it->first;
            bestDistance = distance;
        }
    }
    return best;
}

// The raster's edges count as inside: on a width of 1920, x may reach 1920.0. One point that would
// leave refuses the move for all of them, so the selected points keep their distances to each
// other.
bool BrightnessGrid::moveWouldPutSelectedPointOutsideOfDMD(Point<double, 2> delta) const {
    const Point<int, 2> resolution = m_map->getResolution();
    for (int index : m_selection) {
        const BUPoint* p = m_map->getBUPoint(index);
        if (!p)
            continue;
        const double x = p->position.x + delta.x;
        const double y = p->position.y + delta.y;
        if (x > resolution.x || x < 0.0 || y > resolution.y || y < 0.0)
            return true;
    }
    return false;
}

// ---- Edits that become undo commands ----

void BrightnessGrid::recordMapAround(const QString& text, const std::function<void()>& pushes) {
    // A full copy of the map, taken before any command of the step runs. The second copy below is
    // right only if every pushed command has already acted when its signal returns, so
    // addUndoCommand must not be a queued connection.
    BrightnessUniformity before = *m_map;
    Q_EMIT beginUndoMacro(text);
    try {
        pushes();
        // The map as the step's own commands left it.
        Q_EMIT addUndoCommand(new BrightnessMapCommand(this, std::move(before), *m_map));  // the stack takes it
    } catch (...) {
        // An open macro would gather all later commands too, so it is closed before the exception
        // goes on.
        Q_EMIT endUndoMacro();
        throw;
    }
    Q_EMIT endUndoMacro();
}

void BrightnessGrid::addBUPoint(Point<float, 2> position) {
    const Point<int, 2> resolution = m_map->getResolution();
    // Pulled onto the raster first: a position of (-4, 300) becomes (0, 300), and the spacing test
    // below already sees the corrected place.
    const float x = std::clamp(position.x, 0.0f, float(resolution.x));
    const float y = std::clamp(position.y, 0.0f, float(resolution.y));

    double distance = 0.0;
    const int near = m_map->findClosestBUPoint({x, y}, distance);
    // Too close to an existing point, so that one joins the selection and no command is made: a
    // click 6 raster pixels from a point selects it.
    if (near != -1 && distance < kMinimumPointSpacing) {
        addSelectedPoint(near);
        update();
        return;
    }

    // The new point continues the surface it is placed on. A map may carry a global intensity
    // of 0, which leaves that surface undefined: the point then takes the default.
    const std::unique_ptr<GrayscaleImage> image =
        m_map->getImage(std::max(1, resolution.x / kSampleReduction), std::max(1, resolution.y / kSampleReduction));
    // The position is reduced like the image: on a raster of 1920 x 1080 the image is 384 x 216,
    // and the point (1000, 500) is read at (200, 100).
    const double sample = image->getValue(x / kSampleReduction, y / kSampleReduction);
    const double global = m_map->getGlobalIntensity();
    // The sample includes the global intensity, while a point stores its value without it: a
    // sample of 0.4 at a global intensity of 0.5 gives 0.8. The test for a finite number comes
    // before the clamp, because std::clamp lets NaN through.
    double intensity = global < kTolerance ? BrightnessUniformity::kIntensityDefault : sample / global;
    if (!std::isfinite(intensity))
        intensity = BrightnessUniformity::kIntensityDefault;
    intensity = std::clamp(intensity, 0.0, double(BrightnessUniformity::kIntensityMax));

    // The UID is settled here and travels in the command, so a redo adds the point under the same
    // name and later commands that mention it still find it.
    const PointInfo_2Dim info(x, y, x, y, -1, intensity, PointUIDCreator::CreateUID());
    auto command = std::make_unique<AddControlPointsCommand>(this, info, false, false);
    // A point that goes into a polyline would come back on its own at a redo.
    const bool intoPolyline = m_map->isBUBoundaryMode() && isSegmentSelected();
    // The command's text is taken before the lambda runs and releases the pointer. Until that
    // release the unique_ptr owns the command, so an exception on the way does not leak it.
    if (intoPolyline)
        recordMapAround(command->text(), [&] { Q_EMIT addUndoCommand(command.release()); });
    else
        Q_EMIT addUndoCommand(command.release());  // the stack takes it
}

// Passes over an index that names no point or is already selected, so callers can hand in a
// looked-up index without testing it. Emits nothing; that is left to the caller.
void BrightnessGrid::addSelectedPoint(int index) {
    if (m_map->getBUPoint(index) && !isSelected(index))
        m_selection.push_back(index);
}

// alreadyApplied is true at the end of a drag, whose steps mouseMoveEvent has written into the
// map, and false for the arrow keys, where the command still has to do the moving. An empty
// selection makes no command.
void BrightnessGrid::moveSelectedPoints(Point<double, 2> delta, bool alreadyApplied) {
    MoveSet moves;
    for (int index : m_selection)
        if (const BUPoint* point = m_map->getBUPoint(index))
            moves.insert({point->uid, delta});
    if (!moves.empty())
        Q_EMIT addUndoCommand(new MoveControlPointsCommand(this, moves, alreadyApplied, false));  // the stack takes it
}

// The first pass refuses the step if a single selected point already stands at the limit; only
// then are the new values gathered. A point close to the limit but not at it goes along and is
// clamped in changePointIntensities: one that is 0.004 below the maximum rises by 0.004 on a step
// of 0.01, while the others rise by the full step.
void BrightnessGrid::bumpSelectedPoints(double delta) {
    for (int index : m_selection) {
        const BUPoint* point = m_map->getBUPoint(index);
        if (!point)
            continue;
        // All points move together or none.
        if (delta > 0.0 && point->intensity > BrightnessUniformity::kIntensityMax - kTolerance)
            return;
        if (delta < 0.0 && point->intensity < kTolerance)
            return;
    }
    IntensitySet intensities;
    for (int index : m_selection)
        if (const BUPoint* point = m_map->getBUPoint(index))
            intensities.emplace(point->uid, double(point->intensity) + delta);
    if (!intensities.empty())
        Q_EMIT addUndoCommand(new ChangeIntensityValuesCommand(this, intensities));  // the stack takes it
}

void BrightnessGrid::deleteSelectedControlPoints() {
    // The pop-up edits the selected points, so it goes before they do.
    deleteGainControl();
    UIDSet uids;
    for (int index : m_selection)
        if (const BUPoint* point = m_map->getBUPoint(index))
            uids.insert(point->uid);
    // Without this, an empty selection would still leave a step in the undo history.
    if (uids.empty())
        return;
    // The deletion repairs the polylines through the points; its undo alone would give the
    // points back as isolated ones.
    auto command = std::make_unique<DeleteControlPointsCommand>(this, uids, false);
    recordMapAround(command->text(), [&] { Q_EMIT addUndoCommand(command.release()); });
}

void BrightnessGrid::reset() {
    UIDSet uids;
    for (auto it = m_map->pointBegin(); it != m_map->pointEnd(); ++it)
        uids.insert(it->second.uid);
    // Read while the map still has it: the command at the end needs the old value to go back to,
    // and the reset comes in between. The UIDs above are collected first for the same reason.
    const double oldGlobal = m_map->getGlobalIntensity();
    const bool fullGlobal = areEqualWithinTolerance(oldGlobal, 1.0, kTolerance);

    recordMapAround(tr("Reset Brightness Uniformity"), [&] {
        if (!uids.empty())
            Q_EMIT addUndoCommand(new DeleteControlPointsCommand(this, uids, false));  // the stack takes it
        {
            // The scope covers the direct call alone. The commands before and after it reach
            // deleteControlPoints and addControlPoints, which take the lock themselves.
            const MapEdit edit(mapLock());
            m_map->reset();
        }
        PointInfoSet points;
        for (auto it = m_map->pointBegin(); it != m_map->pointEnd(); ++it) {
            const BUPoint& p = it->second;
            points.insert(PointInfo_2Dim(p.position.x, p.position.y, p.position.x, p.position.y, -1,
                                         BrightnessUniformity::kIntensityDefault, p.uid));
        }
        if (!points.empty())
            Q_EMIT addUndoCommand(new AddControlPointsCommand(this, points, false, false));  // the stack takes it
        // A global intensity that was already 1.0 within the tolerance needs no command.
        if (!fullGlobal && m_iProjectorWidget)
            Q_EMIT addUndoCommand(new ChangeGlobalIntensityCommand(m_iProjectorWidget, 1.0, oldGlobal));
    });
    m_selection.clear();
    Q_EMIT ctrlPtsSelectionChanged();
    resetBounds();
    Q_EMIT ctrlPtsMoved();
    update();
}

// ---- Edits that are not undoable ----

void BrightnessGrid::createPolylineFromSelected(PolylineType type) {
    if (m_selection.empty())
        return;
    m_selectedPolyline = -1;
    m_selectedSegment = {-1, -1};
    std::vector<int> indexes = m_selection;
    // The points are joined in selection order, and a closed polygon repeats the first one at its
    // end: a selection of 4, 7, 9 is passed on as 4, 7, 9, 4.
    if (type == ClosedPolygon)
        indexes.push_back(m_selection.front());
    {
        const MapEdit edit(mapLock());
        m_map->createNewPolylineFromExistingPoints(indexes);
    }
    Q_EMIT intensityChanged();
    update();
}

// A selected segment takes precedence: the whole polyline is gathered only when no segment is
// selected. The segments are copied into a set of their own first, because deleting them changes
// the polyline they are read from.
void BrightnessGrid::deleteSelectedPolylineSegments() {
    SegmentSet segments;
    if (m_selectedSegment.first == -1 && m_selectedPolyline != -1) {
        if (const BUPolyline* polyline = m_map->getBUPolyline(m_selectedPolyline))
            for (auto it = polyline->segmentBegin(); it != polyline->segmentEnd(); ++it)
                segments.insert(*it);
    } else if (m_selectedSegment.first != -1) {
        segments.insert(
            {m_map->getBUPointUID(m_selectedSegment.first), m_map->getBUPointUID(m_selectedSegment.second)});
    }
    deletePolylineSegments(segments);
}

// An empty set deletes nothing, yet the selection is still dropped and the signals are still sent.
void BrightnessGrid::deletePolylineSegments(const SegmentSet& segments) {
    {
        const MapEdit edit(mapLock());
        for (const auto& segment : segments)
            m_map->deleteSegment(segment);
    }
    forgetSelectionState();
    resetBounds();
    Q_EMIT ctrlPtsSelectionChanged();
    Q_EMIT intensityChanged();
    update();
}

// Unlike restoreMap and the deletions, this leaves the selection as it is. The bounds are computed
// afresh because the points have changed places.
void BrightnessGrid::mirrorPoints(bool first, bool second) {
    {
        const MapEdit edit(mapLock());
        m_map->mirrorPoints(first, second);
    }
    resetBounds();
    Q_EMIT intensityChanged();
    update();
}

// Assigns into the existing map instead of swapping the pointer, so whoever else refers to that
// map sees the restored state. Under the lock, a reader that also takes it cannot meet a
// half-copied map.
void BrightnessGrid::restoreMap(const BrightnessUniformity& map) {
    {
        const MapEdit edit(mapLock());
        *m_map = map;
    }
    forgetSelectionState();
    resetBounds();
    Q_EMIT ctrlPtsMoved();
    Q_EMIT ctrlPtsSelectionChanged();
    Q_EMIT intensityChanged();
    update();
}

// ---- What the undo commands call ----

void BrightnessGrid::focusObject(IFocusObject* object) {
    ProjectorGraphic::focusObject(object);
}

// Where a point lands depends on the line selection at the time of the call, not on the point's
// data. A redo usually finds no line selected and would add the point alone, which is why
// addBUPoint wraps such an addition in recordMapAround.
IProjectorGraphic::UIDSet BrightnessGrid::addControlPoints(const PointInfoSet& points, bool) {
    m_activePoint = -1;
    m_selection.clear();
    UIDSet uids;
    {
        const MapEdit edit(mapLock());
        const bool boundary = m_map->isBUBoundaryMode();
        for (const PointInfo_2Dim& info : points) {
            const Point<float, 2> position(float(info.position.x), float(info.position.y));
            const float intensity = float(info.t);
            int index = -1;
            // In boundary mode a selected segment comes first, then the nearest segment of a
            // selected polyline. Everything else becomes an isolated point, as does every point
            // outside boundary mode.
            if (boundary && m_selectedSegment.first != -1) {
                index = m_map->addPointToSegment(m_selectedSegment, position, intensity, info.uid);
            } else if (boundary && m_selectedPolyline != -1) {
                double distance = 0.0;
                const std::pair<int, int> segment = m_map->findClosestBUSegment(m_selectedPolyline, position, distance);
                index = m_map->addPointToSegment(segment, position, intensity, info.uid);
            } else {
                index = m_map->addIsolatedPoint(position, intensity, info.uid);
            }
            // Points the map did not take have index -1 and are missing from the result. The UID
            // is read back from the map, so the caller gets the name under which the point is
            // really stored.
            if (index != -1)
                uids.insert(m_map->getBUPointUID(index));
        }
    }
    // Cleared only now, because the loop above still needed both to find the place for the points.
    m_selectedPolyline = -1;
    m_selectedSegment = {-1, -1};
    resetBounds();
    Q_EMIT ctrlPtsSelectionChanged();
    Q_EMIT intensityChanged();
    update();
    return uids;
}

void BrightnessGrid::deleteControlPoints(const UIDSet& uids) {
    {
        // Points are named by UID, so removing one cannot change which point the next name means.
        // The remembered indices are dropped afterwards.
        const MapEdit edit(mapLock());
        for (const std::wstring& uid : uids)
            m_map->deletePoint(uid);
    }
    forgetSelectionState();
    resetBounds();
    Q_EMIT ctrlPtsMoved();
    Q_EMIT ctrlPtsSelectionChanged();
    Q_EMIT intensityChanged();
    update();
}

// The set holds offsets, not positions, so applying it twice moves the points twice. The raster's
// limits are not checked here: callers ask moveWouldPutSelectedPointOutsideOfDMD beforehand.
void BrightnessGrid::moveControlPoints(const MoveSet& moves) {
    bool moved = false;
    {
        const MapEdit edit(mapLock());
        for (auto it = m_map->pointBegin(); it != m_map->pointEnd(); ++it)
            if (const auto* move = getPairWithMatchingUID(moves, it->second.uid)) {
                BUPoint* point = m_map->getBUPoint(it->first);
                point->position.x += float(move->second.x);
                point->position.y += float(move->second.y);
                moved = true;
            }
    }
    // UIDs the map does not know are passed over. If none matched, the map is unchanged and no
    // signal goes out.
    if (!moved)
        return;
    resetBounds();
    Q_EMIT intensityChanged();
    Q_EMIT ctrlPtsMoved();
    update();
}

// Throws for an unknown UID instead of returning an empty record. The position is filled in twice,
// as in addBUPoint and reset, so the result has the form that addControlPoints reads.
IProjectorGraphic::PointInfo_2Dim BrightnessGrid::getPointInformation(const std::wstring& uid) const {
    const BUPoint* point = m_map->getBUPoint(m_map->getBUPointIdx(uid));
    if (!point)
        PLYRA_THROW(PlyraException::GeneralError, L"A point with a matching UID could not be found");
    const double x = point->position.x;
    const double y = point->position.y;
    return PointInfo_2Dim(x, y, x, y, -1, point->intensity, uid);
}

void BrightnessGrid::changePointIntensities(const IntensitySet& intensities) {
    {
        const MapEdit edit(mapLock());
        for (auto it = m_map->pointBegin(); it != m_map->pointEnd(); ++it)
            if (const auto* pair = getPairWithMatchingUID(intensities, it->second.uid)) {
                // NaN compares false with both limits and would pass the clamp untouched, so it
                // becomes 0 first. Infinite values need no such step: the clamp brings them to the
                // nearer limit.
                const double value = std::isnan(pair->second) ? 0.0 : pair->second;
                m_map->getBUPoint(it->first)->intensity =
                    float(std::clamp(value, 0.0, double(BrightnessUniformity::kIntensityMax)));
            }
    }
    Q_EMIT intensityChanged();
    update();
}

// ---- Selection ----

void BrightnessGrid::clearSelectedPoints() {
    m_selection.clear();
    Q_EMIT ctrlPtsSelectionChanged();
    update();
}

// Also called when the gain pop-up is about to close, so that the point it stood beside loses its
// special colour. The selection stays.
void BrightnessGrid::clearActiveControlPoint() {
    m_activePoint = -1;
    update();
}

// Makes the selection match the band: points the band has let go of drop out again. The sorting
// and the signal wait for a real change, because the band can grow without reaching another point.
void BrightnessGrid::rubberBandSelectionChanged(const QRectF& band) {
    const QRectF rect = band.normalized();
    bool changed = false;
    for (auto it = m_map->pointBegin(); it != m_map->pointEnd(); ++it) {
        const bool inside = rect.contains(toQPoint(it->second.position));
        const bool selected = isSelected(it->first);
        if (inside && !selected) {
            m_selection.push_back(it->first);
            changed = true;
        } else if (!inside && selected) {
            removeFromSelection(it->first);
            changed = true;
        }
    }
    if (changed) {
        sortSelectedControlPoints();
        Q_EMIT ctrlPtsSelectionChanged();
    }
    if (!m_selection.empty())
        setFocus(Qt::OtherFocusReason);
    update();
}

void BrightnessGrid::sortSelectedControlPoints() {
    // Around the centre of the selection's box, so that a polygon of a band selection goes
    // round it.
    const Point<int, 2> resolution = m_map->getResolution();
    // The box starts inside out, with its minimum at the far corner and its maximum at 0, so the
    // first point on the raster sets all four sides.
    float minX = float(resolution.x), minY = float(resolution.y), maxX = 0.0f, maxY = 0.0f;
    for (int index : m_selection)
        if (const BUPoint* p = m_map->getBUPoint(index)) {
            minX = std::min(minX, p->position.x);
            minY = std::min(minY, p->position.y);
            maxX = std::max(maxX, p->position.x);
            maxY = std::max(maxY, p->position.y);
        }
    const float cx = (minX + maxX) * 0.5f;
    const float cy = (minY + maxY) * 0.5f;
    std::vector<std::pair<float, int>> keyed;
    for (int index : m_selection) {
        const BUPoint* p = m_map->getBUPoint(index);
        // Larger than any angle, which is at most pi, so a point at the centre or one that no
        // longer exists goes to the end. Several of them keep their order, because the sort is
        // stable.
        float key = 1000000.0f;
        if (p) {
            const float dx = p->position.x - cx;
            const float dy = p->position.y - cy;
            // With dx as the first argument, the angle is counted from the downward axis. The
            // corners of a square around (50, 50) get -2.36 for (0, 0), -0.79 for (0, 100), 0.79
            // for (100, 100) and 2.36 for (100, 0), and in that order they run round the square
            // without crossing.
            if (std::abs(dx) > kCentreTolerance || std::abs(dy) > kCentreTolerance)
                key = std::atan2(dx, dy);
        }
        keyed.emplace_back(key, index);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        m_selection[i] = keyed[i].second;
}

// ---- The gain pop-up ----

void BrightnessGrid::deleteGainControl() {
    m_gainControl.reset();
}

void BrightnessGrid::showGainControl() {
    if (m_selection.empty())
        return;
    deleteGainControl();
    // Only a single selected point has a value the pop-up can start from; for several points it is
    // given -1.0 instead.
    const BUPoint* only = m_selection.size() == 1 ? m_map->getBUPoint(m_selection.front()) : nullptr;
    m_gainControl = std::make_unique<GainControlWidget>(only ? double(only->intensity) : -1.0, this);
    m_gainControl->setObjectName(QStringLiteral("gainControlWidget"));
    connect(m_gainControl.get(), &GainControlWidget::widgetAboutToClose, this,
            &BrightnessGrid::clearActiveControlPoint);
    // The pop-up stands beside a point it edits.
    if (m_activePoint == -1 || !isSelected(m_activePoint))
        m_activePoint = m_selection.back();
    const BUPoint* active = m_map->getBUPoint(m_activePoint);
    const QPointF point = active ? toQPoint(active->position) : QPointF();

    // The point's place in the scene, from the cell that holds the widget centred in it.
    QPointF scenePoint = mapToScene(point);
    if (auto* canvas = dynamic_cast<ICanvasHost*>(getCanvasScene())) {
        const QSizeF cell = canvas->getCellSize();
        const QRectF bounds = boundingRect();
        // A cell 1000 wide and bounds 800 wide that start at -10 put a point at x = 200 in the
        // column with index 1 at 100 + 200 + 1000 + 10 = 1310. If the scene is no ICanvasHost, the
        // plain mapping above stands.
        scenePoint = QPointF((cell.width() - bounds.width()) * 0.5 + point.x() +
                                 std::trunc(cell.width() * m_snapIndex.x()) - bounds.left(),
                             (cell.height() - bounds.height()) * 0.5 + point.y() +
                                 std::trunc(cell.height() * m_snapIndex.y()) - bounds.top());
    }
    // With a view, the place goes from the scene to the viewport and on to the screen, where the
    // pop-up is positioned. Without one, the scene coordinates are used as they are.
    QPoint global = scenePoint.toPoint();
    if (const QGraphicsView* canvasView = view())
        global = canvasView->viewport()->mapToGlobal(canvasView->mapFromScene(scenePoint));
    showWidgetAtPoint(m_gainControl.get(), global);
    m_gainControl->activateWindow();
    update();
}

// Takes over what the pop-up reports. Without a visible pop-up it only announces a change of
// intensity and repaints.
void BrightnessGrid::updateBrightness() {
    Q_EMIT intensityChanged();
    update();
    if (!m_gainControl || !m_gainControl->isVisible())
        return;
    const double value = m_gainControl->getBrightness();
    // -1.0 and -2.0 are not intensities but orders for one small step up or down, relative to each
    // point's own value. Any other number is set on all selected points alike.
    if (value == -1.0) {
        bumpSelectedPoints(kSmallStep);
        return;
    }
    if (value == -2.0) {
        bumpSelectedPoints(-kSmallStep);
        return;
    }
    // Points that already have the value are left out, so a report that changes nothing adds no
    // step to the undo history.
    IntensitySet intensities;
    for (int index : m_selection)
        if (const BUPoint* point = m_map->getBUPoint(index); point && std::abs(point->intensity - value) > kTolerance)
            intensities.emplace(point->uid, value);
    if (!intensities.empty())
        Q_EMIT addUndoCommand(new ChangeIntensityValuesCommand(this, intensities));  // the stack takes it
}

// ---- Events ----

void BrightnessGrid::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    runGuarded([&] {
        Q_EMIT clearToolTip();
        const QPointF pos = event->pos();
        m_hoveredPoint = m_hoveredLabel = m_hoveredPolyline = -1;
        m_hoveredPoint = buPointWithMouse(pos);
        // A point wins over the labels and lines beneath it, and with Ctrl held the labels are not
        // searched. All three were reset above, so whatever is skipped here counts as not hovered.
        if (m_hoveredPoint == -1) {
            if (!event->modifiers().testFlag(Qt::ControlModifier)) {
                m_hoveredLabel = labelWithMouse(pos, false);
                const bool overLabel =
                    !m_selection.empty() && m_hoveredLabel != -1 && boxRect(m_hoveredLabel, false).contains(pos);
                if (m_projectorWidget)
                    m_projectorWidget->setToolTip(overLabel ? tr("Change Brightness (Ctrl or Alt + [ / ])")
                                                            : QString());
            }
            m_hoveredPolyline = buPolylineWithMouse(pos);
        }
        // Off a point, a press can add one, and the cursor shows that; over a point it would pick
        // the existing one.
        enableAddPointCursor(m_hoveredPoint == -1);
        updateCursor(event->modifiers());
        update();
    });
}

void BrightnessGrid::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    m_hoveredPoint = m_hoveredLabel = m_hoveredPolyline = -1;
    enableAddPointCursor(true);
    update();
}

// What lies under the mouse is tested in a fixed order, and the first match decides: a point, a
// polyline, the Alt press that adds a point, the label of a selected point, any other label, and
// last the empty area, where a rubber band starts. m_pressPicks gathers what a plain click is to
// leave selected if no drag follows; mouseReleaseEvent puts it in place.
void BrightnessGrid::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    ProjectorGraphic::mousePressEvent(event);
    runGuarded([&] {
        deleteGainControl();
        const bool right = event->button() == Qt::RightButton;
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
        const bool alt = modifiers.testFlag(Qt::AltModifier);
        m_pressPickedPoint = false;
        // Sums up the steps that mouseMoveEvent really applies, so each press has to begin at
        // zero.
        m_dragApplied = QPointF();
        if (auto* canvas = qobject_cast<CanvasScene*>(scene()))
            canvas->exclusivelySelect(m_projectorWidget);
        const QPointF pos = event->pos();
        const auto finish = [&] {
            if (right)
                event->ignore();  // the projector widget's context menu
            else
                event->accept();
            update();
            Q_EMIT ctrlPtsSelectionChanged();
        };

        if (const int hit = buPointWithMouse(pos); hit != -1) {
            m_activePoint = hit;
            m_pressPickedPoint = true;
            m_selectedPolyline = -1;
            m_selectedSegment = {-1, -1};
            const bool selected = isSelected(hit);
            // Ctrl with the left button switches the point in or out of the selection. With the
            // right button it can only add, so opening the context menu never takes a point away.
            if (ctrl && !right) {
                if (selected) {
                    removeFromSelection(hit);
                } else {
                    m_selection.push_back(hit);
                    m_pressPicks.push_back(hit);
                }
            } else if (ctrl) {
                if (!selected) {
                    m_selection.push_back(hit);
                    m_pressPicks.push_back(hit);
                }
            } else {
                // A plain press on a point that is already selected keeps the others, so that a
                // drag moves the whole group. On an unselected point the selection shrinks to that
                // one.
                if (!selected)
                    m_selection.clear();
                m_pressPicks.clear();
                if (!selected) {
                    m_selection.push_back(hit);
                    m_pressPicks.push_back(hit);
                }
            }
            finish();
            return;
        }

        // Kept because the next line overwrites it; comparing the two tells a second click from a
        // first. Repeated clicks in one place select the polyline, then its segment, then the
        // polyline again, as selecting a segment sets the polyline back to -1.
        const int previousPolyline = m_selectedPolyline;
        m_selectedPolyline = buPolylineWithMouse(pos);
        if (m_selectedPolyline != -1) {
            m_selection.clear();
            if (right) {
                // A right press keeps an already selected segment, so that the polyline around it
                // does not replace it.
                if (m_selectedSegment.first != -1)
                    m_selectedPolyline = -1;
            } else if (alt) {
                // The hit test has already stored the polyline, and in boundary mode that is what
                // makes addControlPoints put the new point into a line instead of placing it
                // alone.
                addBUPoint(toPoint(pos));
            } else if (!ctrl) {
                // A first click selects the polyline, a second one on it the segment there.
                if (m_selectedPolyline == previousPolyline) {
                    m_selectedSegment = buSegmentWithMouse(m_selectedPolyline, pos);
                    m_selectedPolyline = -1;
                } else {
                    m_selectedSegment = {-1, -1};
                }
            } else {
                // Ctrl turns a line into a selection of points: the two ends if the segment under
                // the mouse was already the selected one, otherwise all points of the polyline.
                // The line itself is deselected afterwards.
                const std::pair<int, int> segment = buSegmentWithMouse(m_selectedPolyline, pos);
                if (segment.first != -1 && segment == m_selectedSegment) {
                    addSelectedPoint(segment.first);
                    addSelectedPoint(segment.second);
                } else if (const BUPolyline* polyline = m_map->getBUPolyline(m_selectedPolyline)) {
                    for (auto uid = polyline->pointBegin(); uid != polyline->pointEnd(); ++uid)
                        addSelectedPoint(m_map->getBUPointIdx(*uid));
                }
                m_selectedPolyline = -1;
                m_selectedSegment = {-1, -1};
            }
            finish();
            return;
        }

        // No polyline was hit, so with the segment gone as well a point added by the Alt press
        // below stands alone.
        m_selectedSegment = {-1, -1};
        if (alt && !right) {
            addBUPoint(toPoint(pos));
            setCursor(Qt::ArrowCursor);
            event->accept();
            return;
        }

        // The label of a selected point opens the pop-up for the whole selection. Copying the
        // selection to m_pressPicks keeps it through the release, which would otherwise replace it
        // with older picks.
        if (labelWithMouse(pos, false) != -1) {
            m_activePoint = labelWithMouse(pos, true);
            if (right) {
                event->ignore();
                return;
            }
            m_pressPicks = m_selection;
            m_pressPickedPoint = true;
            showGainControl();
            event->accept();
            return;
        }
        if (const int other = labelWithMouse(pos, true); other != -1) {
            if (right) {
                event->ignore();
                return;
            }
            // The pop-up edits the selection, so a point whose label was pressed has to become the
            // selection before it opens.
            if (!isSelected(other)) {
                m_selection = {other};
                m_pressPicks = {other};
            }
            m_activePoint = other;
            m_pressPickedPoint = true;
            showGainControl();
            event->accept();
            return;
        }

        if (right) {
            event->ignore();
            return;
        }
        if (!ctrl) {
            m_selection.clear();
            Q_EMIT ctrlPtsSelectionChanged();
            update();
        }
        startRubberBanding();
    });
}

void BrightnessGrid::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    ProjectorGraphic::mouseMoveEvent(event);
    if (isRubberBanding() || m_selection.empty() || !event->buttons().testFlag(Qt::LeftButton))
        return;
    runGuarded([&] {
        setMouseMoveUndoMacro(true);
        const QPointF step = event->pos() - event->lastPos();
        // The points move at once, without a command, so that the drag can be seen. A step that
        // would take one of them off the raster is dropped whole and not added to m_dragApplied:
        // two accepted steps of 5 and a refused third are recorded as 10, just what the map holds.
        if (!moveWouldPutSelectedPointOutsideOfDMD({step.x(), step.y()})) {
            const MapEdit edit(mapLock());
            for (int index : m_selection)
                if (BUPoint* point = m_map->getBUPoint(index)) {
                    point->position.x += float(step.x());
                    point->position.y += float(step.y());
                }
            m_dragApplied += step;
        }
        update();
    });
}

void BrightnessGrid::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    ProjectorGraphic::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    runGuarded([&] {
        const bool moved = hasMovedSincePress(event);
        const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
        // The command records what the drag applied: a step that would have left the raster
        // moved nothing.
        const bool dragged = !m_dragApplied.isNull();
        // A drag becomes one command with the summed offset, marked as already applied. A click
        // without movement or Ctrl settles the selection on what the press picked. With Ctrl, the
        // press has already made the selection final.
        if (moved && (m_pressPickedPoint || dragged)) {
            moveSelectedPoints({m_dragApplied.x(), m_dragApplied.y()}, true);
            resetBounds();
            Q_EMIT ctrlPtsMoved();
        } else if (!moved && !ctrl && m_pressPickedPoint) {
            m_selection = m_pressPicks;
            Q_EMIT ctrlPtsSelectionChanged();
        }
        setMouseMoveUndoMacro(false);
        // During the drag the item was only repainted; the changed map is announced once, here.
        if (dragged)
            Q_EMIT intensityChanged();
        update();
    });
}

void BrightnessGrid::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (key == Qt::Key_Return || key == Qt::Key_Enter || (ctrl && (key == Qt::Key_C || key == Qt::Key_V))) {
        event->ignore();  // the projector widget sends, copies and pastes
        return;
    }
    event->accept();
    // While the pop-up is visible, Delete and the arrows do nothing. The brackets, Escape and Ctrl
    // + E still work.
    const bool popUpOpen = m_gainControl && m_gainControl->isVisible();
    runGuarded([&] {
        if (event->matches(QKeySequence::Delete)) {
            if (!popUpOpen) {
                // Whichever is selected goes, points or a line: a press on a line empties the
                // point selection, so the first call then returns without making a command.
                deleteSelectedControlPoints();
                deleteSelectedPolylineSegments();
            }
            return;
        }
        if (ctrl && key == Qt::Key_E) {
            showGainControl();
            return;
        }
        if (key == Qt::Key_Escape) {
            deleteGainControl();
            return;
        }
        if ((key == Qt::Key_BracketLeft || key == Qt::Key_BracketRight) && !m_selection.empty()) {
            const double sign = key == Qt::Key_BracketRight ? 1.0 : -1.0;
            if (ctrl)
                bumpSelectedPoints(sign * kSmallStep);
            else if (alt)
                bumpSelectedPoints(sign * kLargeStep);
            update();
            return;
        }
        static const struct {
            int key;
            QPointF step;
            Direction direction;
        } arrows[] = {{Qt::Key_Left, {-1, 0}, Left},
                      {Qt::Key_Right, {1, 0}, Right},
                      {Qt::Key_Up, {0, -1}, Up},
                      {Qt::Key_Down, {0, 1}, Down}};
        const auto arrow =
            std::find_if(std::begin(arrows), std::end(arrows), [key](const auto& a) { return a.key == key; });
        if (arrow == std::end(arrows) || m_selection.empty() || popUpOpen)
            return;
        if (ctrl || alt) {
            // Ctrl moves by 1 raster pixel, Ctrl + Shift by 0.1 and Alt by 10. If Ctrl and Alt are
            // both held, Ctrl decides.
            const double size = ctrl ? (shift ? 0.1 : 1.0) : 10.0;
            const Point<double, 2> delta(arrow->step.x() * size, arrow->step.y() * size);
            if (!moveWouldPutSelectedPointOutsideOfDMD(delta))
                moveSelectedPoints(delta, false);
        } else {
            // Without Ctrl or Alt the arrows walk from the active point to its nearest neighbour
            // in that direction. At the end of the row the active point stays where it is. Shift
            // keeps the points passed on the way selected.
            if (m_activePoint == -1)
                m_activePoint = m_selection.front();
            int next = getNeighboringPoint(m_activePoint, arrow->direction);
            if (next == -1)
                next = m_activePoint;
            if (!shift)
                m_selection.clear();
            addSelectedPoint(next);
            m_activePoint = next;
            Q_EMIT ctrlPtsSelectionChanged();
        }
        update();
    });
}

// ---- Painting ----

void BrightnessGrid::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setClipRect(calculatedBounds(), Qt::ReplaceClip);
    // Lines come first, so that the points lie on top of their ends. A disabled item shows neither
    // and leaves the painting to the base class.
    if (isEnabled()) {
        if (m_map->isBUBoundaryMode())
            paintLines(painter);
        paintPoints(painter);
    }
    ProjectorGraphic::paint(painter, option, widget);
}

void BrightnessGrid::paintLines(QPainter* painter) {
    // The length of one screen pixel in the map. Widths multiplied by it look the same at every
    // zoom.
    const double u = getUnscaleFactor();
    const double height = m_map->getResolution().y;
    const BUPolyline::Segment selectedSegment =
        m_selectedSegment.first == -1 ? BUPolyline::Segment()
                                      : BUPolyline::Segment(m_map->getBUPointUID(m_selectedSegment.first),
                                                            m_map->getBUPointUID(m_selectedSegment.second));
    // Every segment end is resolved: by one table per paint, not a scan of the points each.
    std::unordered_map<std::wstring_view, QPointF> positions;
    // The keys are views of the UIDs stored in the map, not copies, so the map must not change
    // while this table is in use.
    positions.reserve(m_map->getNumPoints());
    for (auto it = m_map->pointBegin(); it != m_map->pointEnd(); ++it)
        positions.emplace(it->second.uid, toQPoint(it->second.position));  // the first of equal UIDs stays
    const auto positionOf = [&](const std::wstring& uid) -> std::optional<QPointF> {
        const auto found = positions.find(uid);
        if (found == positions.end())
            return std::nullopt;
        return found->second;
    };
    // Draws one pass over a polyline, with a pen of its own for the selected segment. A NoPen pen
    // leaves out all the other segments. A segment with an end that is not in the table is
    // skipped.
    const auto drawSegments = [&](const BUPolyline& polyline, const QPen& pen, const QPen& selectedPen) {
        for (auto it = polyline.segmentBegin(); it != polyline.segmentEnd(); ++it) {
            const BUPolyline::Segment segment = *it;
            const auto from = positionOf(segment.first);
            const auto to = positionOf(segment.second);
            if (!from || !to)
                continue;
            const bool isSelectedSegment = !selectedSegment.first.empty() && segment == selectedSegment;
            if (isSelectedSegment)
                painter->setPen(selectedPen);
            else if (pen.style() != Qt::NoPen)
                painter->setPen(pen);
            else
                continue;
            painter->drawLine(*from, *to);
        }
    };
    painter->setBrush(Qt::NoBrush);
    for (auto it = m_map->polylineBegin(); it != m_map->polylineEnd(); ++it) {
        const BUPolyline& polyline = it->second;
        const bool selected = it->first == m_selectedPolyline;
        const bool hovered = it->first == m_hoveredPolyline;
        const bool holdsSegment = !selectedSegment.first.empty() && polyline.containsSegment(selectedSegment);
        QPen outline(Qt::NoPen);
        QPen line = linePen(kHalfBlack, u);
        if (selected) {
            outline = linePen(Qt::black, 5 * u);
            line = linePen(kActiveFocused, 3 * u);
        } else if (hovered) {
            outline = linePen(kHalfBlack, 5 * u);
            line = linePen(kHovered, 3 * u);
        }
        // The outline goes under the line: 5 pixels below 3 leave a rim of 1 on either side. A
        // polyline that merely contains the selected segment comes here with a NoPen outline, so
        // that segment alone gets the dark rim.
        if (selected || hovered || holdsSegment)
            drawSegments(polyline, outline, linePen(Qt::black, 5 * u));
        drawSegments(polyline, line, linePen(kActiveFocused, 3 * u));
        if (polyline.size() == 1) {
            if (const auto centre = positionOf(*polyline.pointBegin())) {
                // The diameter is a percentage of the raster's height, and 0.005 halves it as
                // well: 20 on a height of 1080 gives a radius of 108.
                const double radius = std::trunc(m_map->getBUCircleDiameter() * 0.005 * height);
                QPen dashed = linePen(kHalfBlack, u);
                // Qt counts dash lengths in pen widths. Dividing by the width u makes each dash
                // and each gap 18 raster pixels long, whatever the zoom.
                dashed.setDashPattern(QVector<qreal>{18.0 / u, 18.0 / u});
                painter->setPen(dashed);
                painter->drawEllipse(*centre, radius, radius);
            }
        }
    }
}

void BrightnessGrid::paintPoints(QPainter* painter) {
    const double u = getUnscaleFactor();
    const bool focus = hasFocus();
    const Point<int, 2> resolution = m_map->getResolution();
    const bool popUpShown = m_gainControl && m_gainControl->isVisible();
    for (auto it = m_map->pointBegin(); it != m_map->pointEnd(); ++it) {
        const int index = it->first;
        const BUPoint& point = it->second;
        const bool selected = isSelected(index);
        // Selected and hovered points are drawn large, and the first matching case sets the
        // colour. A selected point therefore keeps its selection colour under the mouse, and the
        // active one stands out only while the item has the focus.
        bool large = true;
        if (selected && focus)
            painter->setBrush(index == m_activePoint ? kActiveFocused : kSelectedFocused);
        else if (selected)
            painter->setBrush(kSelectedUnfocused);
        else if (index == m_hoveredPoint)
            painter->setBrush(kHovered);
        else
            large = false;
        if (large) {
            painter->setPen(QPen(QBrush(Qt::black), u));
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(Qt::black);
        }
        const QPointF centre = toQPoint(point.position);
        // Corner points are squares and all others circles of the same extent: 13 pixels across
        // when large, 7 when small.
        if (isCornerPoint(centre.x(), centre.y(), resolution.x, resolution.y)) {
            const double side = (large ? 13.0 : 7.0) * u;
            painter->drawRect(QRectF(int(centre.x() - side / 2), int(centre.y() - side / 2), int(side), int(side)));
        } else {
            const double radius = (large ? 6.5 : 3.5) * u;
            painter->drawEllipse(centre, radius, radius);
        }

        // The pop-up stands in for the label of the one point it edits.
        if (selected && popUpShown && m_selection.size() == 1)
            continue;
        // Bold for selected points, which matches the measure boxRect uses when it looks for their
        // labels under the mouse.
        const PointLabelAttributes label = labelOf(index, selected);
        if (label.text.isEmpty())
            continue;
        if (!label.highlightRect.isEmpty()) {
            painter->setBrush(index == m_hoveredLabel ? kHoveredLabelBox : kLabelBox);
            painter->setPen(kLabelBoxOutline);
            painter->drawRect(label.highlightRect);
        }
        painter->setFont(label.font);
        painter->setPen(Qt::black);
        painter->drawText(label.rect, Qt::AlignLeft | Qt::AlignTop, label.text);
    }
}
