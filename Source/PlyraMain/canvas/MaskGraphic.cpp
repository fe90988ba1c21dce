/*
 * Shows and edits the outline of a mask. m_points wraps the mask's own control points, adding a
 * UID, curve and t to each, while m_samples holds one polyline per curve for painting, hit tests
 * and bounds. Most user edits are emitted as undo commands, which change the mask through the
 * methods for adding, deleting, moving and inverting; a mouse drag instead writes to the points at
 * once and records one command on release. Each change takes a MaskEditLock and then renews the
 * samples. Selection, active and hovered points are indexes into m_points, so they lose their
 * meaning when that list is rebuilt.
 */
#include "PlyraMain/canvas/MaskGraphic.h"

#include "PlyraMain/canvas/BlendLockScope.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraUILogic/AddControlPointsCommand.h"
#include "PlyraUILogic/DeleteControlPointsCommand.h"
#include "PlyraUILogic/InvertMaskCommand.h"
#include "PlyraUILogic/MoveControlPointsCommand.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/blend/PointUIDCreator.h"
#include "PlyraControl/document/Set.h"
#include "Common/CriticalSectionLock.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

namespace {

const int kSampleCount = 100;  // intervals: 101 samples per curve
// This and the curve margin are multiplied by getUnscaleFactor before use, so they are not lengths
// in mask units.
const double kPointHitHalf = 7.0;
const double kCurveHitMargin = 5.0;
// Used for two kinds of value: coordinates in mask units and the curve parameter t, which runs
// from 0 to 1.
const double kTolerance = 1e-7;

const QColor kDisabledColour(128, 128, 128);
const QColor kSelectedColour(255, 192, 0);
const QColor kUnfocusedColour(192, 192, 192);

QPointF toQPoint(const Point<double, 2>& p) {
    return QPointF(p.x, p.y);
}

Point<double, 2> toPoint(const QPointF& p) {
    return {p.x(), p.y()};
}

QPen pen(const QColor& colour, double width) {
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Null for a null mask and for an IMask that is not a Mask; MaskEditLock then holds no set lock.
PlyraControl::Set* setOf(IMask* mask) {
    const auto* owned = dynamic_cast<const Mask*>(mask);
    return owned ? owned->getSet() : nullptr;
}

/// Held for every change of the mask: the configuration's blend lock, under which the blend
/// calculation copies the blend masks, then the set's lock, which guards the set's geometry.
class MaskEditLock {
public:
    explicit MaskEditLock(IMask* mask) : MaskEditLock(setOf(mask)) {}
    MaskEditLock(const MaskEditLock&) = delete;
    MaskEditLock& operator=(const MaskEditLock&) = delete;

private:
    explicit MaskEditLock(PlyraControl::Set* set) : m_blendLock(set ? set->getBlend() : nullptr) {
        if (set)
            m_setLock = std::unique_lock<CriticalSectionLock>(set->getLock());
    }

    // Members are destroyed in reverse order of declaration, so this one must stay above m_setLock
    // for the set's lock to be released first.
    BlendLockScope m_blendLock;  // taken first, released last
    std::unique_lock<CriticalSectionLock> m_setLock;
};

}  // namespace

MaskGraphic::MaskGraphic(IMask* mask, const QGraphicsView* view, ProjectorWidget* widget, QGraphicsItem* parent)
    : ProjectorGraphic(view, widget, parent), m_mask(mask), m_projectorWidget(widget) {
    // Nothing is announced yet: the widget is still building its layers, and the layer makes
    // its picture once the editor exists.
    refresh(false);
}

MaskGraphic::~MaskGraphic() = default;

// ---- Reading the mask ----

void MaskGraphic::refreshControl() {
    refresh(true);
}

// The order matters. The points are rebuilt first, since that step can throw; then the indexes
// that named the old points are cleared; the bounds come after the samples because they are
// computed from them.
void MaskGraphic::refresh(bool announce) {
    initializeIdentifiablePointsFromSource(m_mask ? m_mask->getCtrlPts() : std::vector<Point<double, 2>*>(), {});
    clearSelectionState();
    m_hoveredPoint = -1;
    m_hoveredCurve = -1;
    enableAddPointCursor(true);
    genCurvePts();
    resetBounds();
    if (announce)
        Q_EMIT ctrlPtsMoved();
    update();
}

void MaskGraphic::clearSelectionState() {
    m_selection.clear();
    m_picked.clear();
    m_selectedCurve = -1;
    m_activePoint = -1;
    m_pressedCurve = -1;
    m_pressedOnPoint = false;
}

// Turns the mask's points into PointObjects. A point keeps the UID it had, else takes the one from
// a matching hint, else gets a new one. Keeping UIDs across a rebuild matters because the undo
// commands name points by them.
void MaskGraphic::initializeIdentifiablePointsFromSource(const std::vector<Point<double, 2>*>& source,
                                                         const Hints& hints) {
    // Everything is made before the old objects go, so a failure leaves them as they were.
    const int curves = m_mask ? m_mask->getNumCurves() : 0;
    PointObjects rebuilt;
    rebuilt.reserve(source.size());
    for (Point<double, 2>* modelPoint : source) {
        // A corner lies on the curve it ends and on the one it starts: the later one wins, but
        // the last curve never takes the top-left corner from curve 0.
        int curve = -1;
        // With four curves, the corner between curves 0 and 1 is first given 0 and then 1. The
        // top-left corner lies on 0 and 3: it gets 0, and at i = 3 the condition fails, so it
        // stays with curve 0.
        for (int i = 0; i < curves; ++i) {
            if (!m_mask->isPointOnCurve(modelPoint, i))
                continue;
            if (curve != 0 || i != curves - 1)
                curve = i;
        }
        if (curve == -1)
            PLYRA_THROW(PlyraException::GeneralError, L"Point not found on any curve in the mask");
        const double t = m_mask->getTForPoint(modelPoint);
        std::wstring uid;
        // Looks in m_points, which still holds the previous objects here; they are replaced only
        // at the end.
        if (const PointObject* old = objectOf(modelPoint))
            uid = old->getUID();
        for (const auto& [hinted, info] : hints)
            if (uid.empty() && hinted == modelPoint && !info.uid.empty())
                uid = info.uid;
        if (uid.empty())
            uid = PointUIDCreator::CreateUID();
        rebuilt.push_back(std::make_unique<PointObject>(uid, modelPoint, curve, t));
    }
    m_points = std::move(rebuilt);
}

// Compares addresses and not coordinates, so two points at the same place stay distinct and a
// pointer to a point that is gone is not dereferenced.
const MaskGraphic::PointObject* MaskGraphic::objectOf(const Point<double, 2>* modelPoint) const {
    for (const auto& p : m_points)
        if (p->point == modelPoint)
            return p.get();
    return nullptr;
}

void MaskGraphic::genCurvePts() {
    // Qt must be told before the bounds change, and each sample below may widen them. This method
    // only grows the bounds; shrinking them takes resetBounds.
    prepareGeometryChange();
    m_samples.clear();
    const int curves = m_mask ? m_mask->getNumCurves() : 0;
    for (int c = 0; c < curves; ++c) {
        std::vector<QPointF> samples;
        samples.reserve(kSampleCount + 1);
        // Includes both ends: j = 0 gives t = 0, j = 50 gives 0.5 and j = 100 gives 1, so
        // neighbouring curves meet without a gap.
        for (int j = 0; j <= kSampleCount; ++j) {
            samples.push_back(toQPoint(m_mask->eval(c, double(j) / kSampleCount)));
            growBoundsBySample(samples.back());
        }
        m_samples.push_back(std::move(samples));
    }
}

void MaskGraphic::resetBounds() {
    prepareGeometryChange();
    // The bounds cover the whole raster even when the outline is smaller, and more where a curve
    // runs outside it. Without a mask the raster is 0 by 0 and there are no samples, so
    // growBoundsBySample, which needs a mask, is not reached.
    const Point<int, 2> resolution = m_mask ? m_mask->getResolution() : Point<int, 2>(0, 0);
    ProjectorGraphic::resetBounds(QPointF(0, 0));
    growBounds(QPointF(resolution.x, resolution.y));
    for (const auto& curve : m_samples)
        for (const QPointF& sample : curve)
            growBoundsBySample(sample);
}

void MaskGraphic::growBoundsBySample(const QPointF& sample) {
    // The curves' arithmetic leaves samples on an edge a rounding error beyond it; they count as
    // on the edge, so an outline on the raster's edges has exactly the raster as its bounds.
    const Point<int, 2> resolution = m_mask->getResolution();
    // For a width of 1920, a sample at 1920.00000001 becomes 1920 and one at -0.00000001 becomes
    // 0, while 1920.5 is left as it is and widens the bounds.
    const auto onEdge = [](double v, double size) {
        if (std::abs(v) <= kTolerance)
            return 0.0;
        return std::abs(v - size) <= kTolerance ? size : v;
    };
    growBounds(QPointF(onEdge(sample.x(), resolution.x), onEdge(sample.y(), resolution.y)));
}

std::vector<std::wstring> MaskGraphic::pointUIDs() const {
    std::vector<std::wstring> uids;
    for (const auto& p : m_points)
        uids.push_back(p->getUID());
    return uids;
}

bool MaskGraphic::isCorner(int index) const {
    return m_mask->isPointACusp(m_points[static_cast<std::size_t>(index)]->point);
}

// ---- Public operations ----

void MaskGraphic::addPoint(Point<double, 2> position) {
    // Curve, t and UID are left open: the mask picks the place on the outline when the command
    // adds the point, and the rebuild that follows reads back curve and t and gives the UID.
    Q_EMIT addUndoCommand(
        new AddControlPointsCommand(this,
                                    PointInfo_2Dim(position.x, position.y, position.x, position.y,
                                                   PointObject::INVALID_INDEX, PointObject::INVALID_T, std::wstring()),
                                    false, false, nullptr));
}

void MaskGraphic::mirrorPoints(bool vertical, bool horizontal) {
    {
        // The inner block ends the lock before ctrlPtsMoved is emitted, so connected slots do not
        // run under it; the other edits keep the same order. m_points is not rebuilt here, so its
        // pointers must stay valid through the mirroring.
        const MaskEditLock lock(m_mask);
        m_mask->mirrorPoints(vertical, horizontal);
    }
    genCurvePts();
    resetBounds();
    Q_EMIT ctrlPtsMoved();
    update();
}

void MaskGraphic::undoableInvert() {
    Q_EMIT addUndoCommand(new InvertMaskCommand(this));
}

void MaskGraphic::invertMask() {
    {
        const MaskEditLock lock(m_mask);
        m_mask->setInverted(!m_mask->getInverted());
    }
    // A full rebuild, which also drops the selection.
    refreshControl();
}

std::vector<Point<float, 2>> MaskGraphic::getSelectedPoints() {
    std::vector<Point<float, 2>> points;
    for (int i : m_selection) {
        const Point<double, 2>& p = *m_points[static_cast<std::size_t>(i)]->point;
        points.push_back({float(p.x), float(p.y)});
    }
    return points;
}

void MaskGraphic::deleteSelectedControlPoints() {
    if (m_selection.empty())
        return;
    // The mask keeps the corner that starts each curve. A deletion naming one would, on undo,
    // add a second point at the corner's t, which replaces and frees the kept one while it is
    // still known here (a point made later could take its address, and with it its UID).
    UIDSet uids;
    for (int i : m_selection)
        if (!isCorner(i))
            uids.insert(m_points[static_cast<std::size_t>(i)]->getUID());
    // Only corners were selected. The selection is dropped and announced, but no empty command
    // reaches the undo stack.
    if (uids.empty()) {
        clearSelectionState();
        Q_EMIT ctrlPtsSelectionChanged();
        update();
        return;
    }
    Q_EMIT addUndoCommand(new DeleteControlPointsCommand(this, uids, false, nullptr));
}

// ---- Edits through the undo commands ----

IProjectorGraphic::UIDSet MaskGraphic::addControlPoints(const PointInfoSet& points, bool exact) {
    // Pairs each pointer the mask returned with the request it came from. The rebuild takes the
    // UIDs from it, and the loop further down compares the positions.
    Hints added;
    {
        const MaskEditLock lock(m_mask);
        for (const PointInfo_2Dim& info : points)
            added.emplace_back(m_mask->addPoint(info.position, info.index, info.t), info);
    }
    // Must come before objectOf is asked for the new points: they have no PointObject until the
    // rebuild.
    initializeIdentifiablePointsFromSource(m_mask->getCtrlPts(), added);
    // The indexes of the selection no longer name the same points.
    clearSelectionState();

    UIDSet uids;
    std::vector<std::pair<Point<double, 2>*, Point<double, 2>>> differences;
    for (const auto& [modelPoint, info] : added) {
        const PointObject* object = modelPoint ? objectOf(modelPoint) : nullptr;
        if (!object)
            PLYRA_THROW(PlyraException::GeneralError,
                        L"Cannot find reqested point in the control point collection; model inconsistency detected!");
        uids.insert(object->getUID());
        // The mask decides where a point lands, which may differ from the position asked for. With
        // `exact` the rest is added afterwards: asked for (960, 10) and placed at (960, 0), the
        // point is moved by (0, 10). Without it the point stays where the mask put it.
        const Point<double, 2> difference = info.position - *modelPoint;
        if (exact && (std::abs(difference.x) > kTolerance || std::abs(difference.y) > kTolerance))
            differences.emplace_back(modelPoint, difference);
    }

    if (!differences.empty()) {
        {
            const MaskEditLock lock(m_mask);
            for (const auto& [modelPoint, difference] : differences)
                *modelPoint += difference;
        }
        // The samples have to be made after the corrections, since moving a point reshapes its
        // curves.
        genCurvePts();
        resetBounds();
        Q_EMIT ctrlPtsMoved();
        update();
        return uids;
    }
    genCurvePts();
    if (exact) {
        resetBounds();
        Q_EMIT ctrlPtsMoved();
    } else {
        Q_EMIT ctrlPtsSelectionChanged();
    }
    update();
    Q_EMIT maskChanged();
    return uids;
}

void MaskGraphic::deleteControlPoints(const UIDSet& uids) {
    if (uids.empty())
        return;
    {
        const MaskEditLock lock(m_mask);
        // After deletePoint the pointer kept in m_points may name a point that no longer exists.
        // Nothing may dereference it before refreshControl has rebuilt the list; the loop reads
        // UIDs from the PointObject, not from the model point.
        for (const auto& p : m_points)
            if (uids.count(p->getUID()))
                m_mask->deletePoint(p->point);
    }
    refreshControl();
}

void MaskGraphic::moveControlPoints(const MoveSet& moves) {
    {
        const MaskEditLock lock(m_mask);
        // Points without an entry in `moves` stay put. No point is added or removed, so indexes,
        // and with them the selection, remain valid.
        for (const auto& p : m_points)
            if (const auto* pair = getPairWithMatchingUID(moves, p->getUID()))
                *p->point += pair->second;
    }
    genCurvePts();
    resetBounds();
    Q_EMIT ctrlPtsMoved();
    update();
}

// Returns the position together with curve and t, the values addControlPoints passes to the mask
// to put a point back. Throws for an unknown UID.
IProjectorGraphic::PointInfo_2Dim MaskGraphic::getPointInformation(const std::wstring& uid) const {
    for (const auto& p : m_points)
        if (p->getUID() == uid)
            return PointInfo_2Dim(p->point->x, p->point->y, p->point->x, p->point->y, p->index, p->t, uid);
    PLYRA_THROW(PlyraException::GeneralError, L"A point with a matching UID could not be found");
}

// `alreadyApplied` is true after a drag, whose points are already at their new place, and false
// for the arrow keys, where the command still has to move them.
void MaskGraphic::moveSelectedPoints(Point<double, 2> delta, bool alreadyApplied) {
    MoveSet moves;
    for (int i : m_selection)
        moves.insert({m_points[static_cast<std::size_t>(i)]->getUID(), delta});
    Q_EMIT addUndoCommand(new MoveControlPointsCommand(this, moves, alreadyApplied, false, nullptr));
}

// ---- Reset ----

Point<double, 2> MaskGraphic::getResetHomePosition(int curve, double t, int width, int height) {
    // The curves run round the raster from the top-left corner: top, right, bottom, left. For 1920
    // by 1080, curve 2 at t = 0.5 gives (960, 1080), and curve 3 at t = 0 gives the bottom-left
    // corner (0, 1080).
    const double w = width;
    const double h = height;
    switch (curve) {
    case 0: return {t * w, 0.0};
    case 1: return {w, t * h};
    case 2: return {(1.0 - t) * w, h};
    case 3: return {0.0, (1.0 - t) * h};
    default:
        PLYRA_THROW(PlyraException::InvalidArgument,
                    L"Invalid Curve Index; More than 4 curves (or less than 1!) is not currently supported by a mask.");
    }
}

// Curve and t must both match, since each curve has its own t = 0 and t = 0.5.
bool MaskGraphic::isAPointInMaskAtPosition(int curve, double t) const {
    return std::any_of(m_points.begin(), m_points.end(), [&](const std::unique_ptr<PointObject>& p) {
        return p->index == curve && areEqualWithinTolerance(p->t, t, kTolerance);
    });
}

void MaskGraphic::reset() {
    const Point<int, 2> resolution = m_mask->getResolution();
    const auto home = [&](int curve, double t) { return getResetHomePosition(curve, t, resolution.x, resolution.y); };
    // A reset outline has one point at the start and one in the middle of each curve, eight for
    // four curves. Points with another t are deleted, kept ones are moved home and missing ones
    // are added.
    const auto isKept = [](double t) {
        return areEqualWithinTolerance(t, 0.0, kTolerance) || areEqualWithinTolerance(t, 0.5, kTolerance);
    };

    UIDSet deletes;
    MoveSet moves;
    PointInfoSet adds;
    for (const auto& p : m_points) {
        if (!isKept(p->t)) {
            deletes.insert(p->getUID());
            continue;
        }
        // Measured on the points as they stand now, although the move command is pushed after the
        // deletions and additions. It relies on those leaving the kept points where they are.
        const Point<double, 2> delta = home(p->index, p->t) - *p->point;
        if (std::abs(delta.x) > kTolerance || std::abs(delta.y) > kTolerance)
            moves.insert({p->getUID(), delta});
    }
    for (int c = 0; c < m_mask->getNumCurves(); ++c)
        for (double t : {0.0, 0.5})
            if (!isAPointInMaskAtPosition(c, t)) {
                const Point<double, 2> at = home(c, t);
                adds.insert(PointInfo_2Dim(at.x, at.y, at.x, at.y, c, t, PointUIDCreator::CreateUID()));
            }
    const bool inverted = m_mask->getInverted();
    // The outline is already in its reset form: the undo stack gets no empty macro and the
    // selection stays.
    if (deletes.empty() && moves.empty() && adds.empty() && !inverted)
        return;

    // Every command is made before the macro opens: one that cannot be made leaves no macro open.
    std::vector<std::unique_ptr<QUndoCommand>> commands;
    if (!deletes.empty())
        commands.push_back(std::make_unique<DeleteControlPointsCommand>(this, deletes, false, nullptr));
    if (!adds.empty())
        commands.push_back(std::make_unique<AddControlPointsCommand>(this, adds, false, false, nullptr));
    if (!moves.empty())
        commands.push_back(std::make_unique<MoveControlPointsCommand>(this, moves, false, false, nullptr));
    if (inverted)
        commands.push_back(std::make_unique<InvertMaskCommand>(this));
    Q_EMIT beginUndoMacro(tr("Reset Mask"));
    for (auto& command : commands)
        Q_EMIT addUndoCommand(command.release());  // the stack takes it
    Q_EMIT endUndoMacro();
    clearSelectionState();
    Q_EMIT ctrlPtsSelectionChanged();
    update();
}

// ---- Hit tests and neighbours ----

int MaskGraphic::controlPointWithMouse(QPointF pos) const {
    // With a factor of 1 a point at x = 100 is hit from 92 to 106. Where the squares of two points
    // overlap, the one with the lower index wins.
    const double r = kPointHitHalf * getUnscaleFactor();
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const Point<double, 2>& p = *m_points[i]->point;
        if (QRectF(p.x - r - 1.0, p.y - r - 1.0, 2 * r, 2 * r).contains(pos))
            return int(i);
    }
    return -1;
}

int MaskGraphic::curveWithMouse(QPointF pos) const {
    const double m = kCurveHitMargin * getUnscaleFactor();
    for (std::size_t c = 0; c < m_samples.size(); ++c) {
        const std::vector<QPointF>& samples = m_samples[c];
        // Tests the box round each short segment. It is normalised because a curve may run left or
        // up, which gives a negative width or height, and widened because a level or upright
        // segment has a box without area.
        for (std::size_t i = 1; i < samples.size(); ++i)
            if (QRectF(samples[i - 1], samples[i]).normalized().adjusted(-m, -m, m, m).contains(pos))
                return int(c);
    }
    return -1;
}

int MaskGraphic::getNeighboringPoint(int index, IProjectorGraphic::Direction direction) const {
    const int count = int(m_points.size());
    const Point<double, 2>& prev = *m_points[std::size_t(index == 0 ? count - 1 : index - 1)]->point;
    const Point<double, 2>& next = *m_points[std::size_t(index + 1 == count ? 0 : index + 1)]->point;
    const int prevIndex = index == 0 ? count - 1 : index - 1;
    const int nextIndex = index + 1 == count ? 0 : index + 1;
    // The line from the previous to the next point tells which way the outline runs at this one.
    // With the previous at (0, 0) and the next at (200, 0), Right gives the next, Left the
    // previous, and Up and Down give `index` itself. The list must not be empty; the neighbours
    // wrap round its ends.
    const double dx = next.x - prev.x;
    const double dy = next.y - prev.y;
    switch (direction) {
    case Left: return dx < 0 ? nextIndex : (dx > 0 ? prevIndex : index);
    case Right: return dx > 0 ? nextIndex : (dx < 0 ? prevIndex : index);
    case Up: return dy < 0 ? nextIndex : (dy > 0 ? prevIndex : index);
    case Down: return dy > 0 ? nextIndex : (dy < 0 ? prevIndex : index);
    }
    return index;
}

void MaskGraphic::rubberBandSelectionChanged(const QRectF& band) {
    // A band dragged up or to the left has a negative size and would otherwise contain no point.
    const QRectF rect = band.normalized();
    bool changed = false;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        // The band replaces the selection: a point it no longer covers is dropped again, so making
        // the band smaller takes points back.
        const bool inside = rect.contains(toQPoint(*m_points[i]->point));
        const bool selected = m_selection.count(int(i)) > 0;
        if (inside && !selected)
            m_selection.insert(int(i));
        else if (!inside && selected)
            m_selection.erase(int(i));
        changed |= inside != selected;
    }
    if (changed)
        Q_EMIT ctrlPtsSelectionChanged();
    if (!m_selection.empty())
        setFocus(Qt::OtherFocusReason);
    update();
}

// ---- Events ----

void MaskGraphic::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    Q_EMIT clearToolTip();
    m_hoveredPoint = controlPointWithMouse(event->pos());
    // A point takes precedence over the curve it lies on, so at most one of the two is
    // highlighted.
    m_hoveredCurve = m_hoveredPoint == -1 ? curveWithMouse(event->pos()) : -1;
    enableAddPointCursor(m_hoveredPoint == -1);
    updateCursor(event->modifiers());
    update();
}

void MaskGraphic::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    m_hoveredPoint = -1;
    m_hoveredCurve = -1;
    enableAddPointCursor(true);
    update();
}

void MaskGraphic::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    ProjectorGraphic::mousePressEvent(event);
    m_dragOffset = QPointF(0, 0);
    if (auto* canvas = qobject_cast<CanvasScene*>(scene()))
        canvas->exclusivelySelect(m_projectorWidget);

    const QPointF pos = event->pos();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool right = event->button() == Qt::RightButton;
    // Kept because the next line overwrites it, and a Shift press needs it as the start of its
    // run.
    const int previousActive = m_activePoint;
    m_activePoint = controlPointWithMouse(pos);
    m_pressedCurve = curveWithMouse(pos);
    m_pressedOnPoint = m_activePoint != -1;

    if (m_pressedOnPoint) {
        const int b = m_activePoint;
        // Pressing a point that is already selected keeps the others, so a drag moves them
        // together. If no drag follows, the release cuts the selection down to m_picked.
        if (!ctrl && !m_selection.count(b)) {
            m_selection.clear();
            m_selectedCurve = -1;
        }
        m_picked.clear();
        if (shift && previousActive != -1) {
            // The run goes forward around the outline from the active point to the pressed one.
            const int a = previousActive;
            const int count = int(m_points.size());
            std::vector<int> run;
            // With eight points, a run from 2 to 5 takes 2, 3, 4 and 5. One from 6 to 1 passes the
            // end of the list and takes 6, 7, 0 and 1. When both are the same point, the run
            // covers the whole outline.
            if (a < b) {
                for (int i = a; i <= b; ++i)
                    run.push_back(i);
            } else {
                for (int i = a; i < count; ++i)
                    run.push_back(i);
                for (int i = 0; i <= b; ++i)
                    run.push_back(i);
            }
            for (int i : run) {
                m_picked.insert(i);
                m_selection.insert(i);
            }
            // The run's start stays active, so another Shift press extends from the same point.
            m_activePoint = previousActive;
        } else if (ctrl && m_selection.count(b)) {
            m_selection.erase(b);
            m_selectedCurve = -1;
        } else {
            m_picked.insert(b);
            m_selection.insert(b);
        }
    } else if (modifiers.testFlag(Qt::AltModifier) && !right && !(widget() && widget()->canvasEditsScreenMask())) {
        // Tested before the curve, so Alt on a curve adds a point instead of selecting the curve.
        // The early return leaves the announcing to the edit itself.
        runGuarded([&] { addPoint(toPoint(pos)); });
        setCursor(Qt::ArrowCursor);
        event->accept();
        return;
    } else if (m_pressedCurve != -1) {
        // Selects every point on the curve, its corners included, so a drag moves the curve as a
        // whole.
        m_selectedCurve = m_pressedCurve;
        m_selection.clear();
        for (std::size_t i = 0; i < m_points.size(); ++i)
            if (m_mask->isPointOnCurve(m_points[i]->point, m_pressedCurve))
                m_selection.insert(int(i));
    } else {
        if (!ctrl) {
            m_selection.clear();
            m_selectedCurve = -1;
        }
        update();
        Q_EMIT ctrlPtsSelectionChanged();
        // An ignored press goes on to the items beneath; a left press on empty ground starts a
        // rubber band instead.
        if (right)
            event->ignore();
        else
            startRubberBanding();
        return;
    }
    if (right)
        event->ignore();
    else
        event->accept();
    update();
    Q_EMIT ctrlPtsSelectionChanged();
}

void MaskGraphic::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    ProjectorGraphic::mouseMoveEvent(event);
    if (isRubberBanding() || m_selection.empty() || !event->buttons().testFlag(Qt::LeftButton))
        return;
    setMouseMoveUndoMacro(true);
    // The step is what the pointer moved beyond what was applied, so the applied total is the
    // pointer's total, which the command made on release records.
    const QPointF step = mouseDelta(event) - m_dragOffset;
    m_dragOffset += step;
    {
        const MaskEditLock lock(m_mask);
        for (int i : m_selection)
            *m_points[static_cast<std::size_t>(i)]->point += toPoint(step);
    }
    // During the drag the bounds only grow with the samples; the release calls resetBounds to fit
    // them to the result.
    genCurvePts();
    update();
}

void MaskGraphic::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    ProjectorGraphic::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const bool moved = hasMovedSincePress(event) || !m_dragOffset.isNull();
    // A plain click on a point reduces a larger selection to what this press picked. This waits
    // for the release because the press cannot yet tell a click from a drag. With Ctrl the press
    // has already settled the selection.
    if (m_pressedOnPoint && !moved && !ctrl) {
        m_selection = m_picked;
        m_selectedCurve = -1;
        Q_EMIT ctrlPtsSelectionChanged();
    } else if ((m_pressedOnPoint || m_pressedCurve != -1) && !m_dragOffset.isNull()) {
        // What the drag applied is recorded, which is where the points are now.
        const QPointF applied = m_dragOffset;
        runGuarded([&] {
            moveSelectedPoints(toPoint(applied), true);
            resetBounds();
            Q_EMIT ctrlPtsMoved();
        });
    }
    // Cleared after the command has been made from it; a leftover offset would count as movement
    // at the next release.
    m_dragOffset = QPointF(0, 0);
    setMouseMoveUndoMacro(false);
    update();
}

void MaskGraphic::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    // Left to whatever lies further up, as this editor does not use them.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || (ctrl && (key == Qt::Key_C || key == Qt::Key_V))) {
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Delete)) {
        // While the canvas edits the screen mask the key deletes nothing, but it is still used up.
        if (!(widget() && widget()->canvasEditsScreenMask()))
            runGuarded([&] { deleteSelectedControlPoints(); });
        return;
    }
    static const struct {
        // The y axis points down, so Up has a negative step.
        int key;
        Point<double, 2> step;
        Direction direction;
    } arrows[] = {{Qt::Key_Left, {-1.0, 0.0}, Left},
                  {Qt::Key_Up, {0.0, -1.0}, Up},
                  {Qt::Key_Right, {1.0, 0.0}, Right},
                  {Qt::Key_Down, {0.0, 1.0}, Down}};
    const auto arrow =
        std::find_if(std::begin(arrows), std::end(arrows), [key](const auto& a) { return a.key == key; });
    if (arrow == std::end(arrows)) {
        event->ignore();
        return;
    }
    Point<double, 2> step = arrow->step;
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (ctrl || modifiers.testFlag(Qt::AltModifier)) {
        // Ctrl moves by 1, Ctrl with Shift by 0.1 and Alt by 10; Ctrl wins when Alt is held too.
        // Without either, the arrow walks the selection along the outline instead of moving
        // points.
        step *= ctrl ? (shift ? 0.1 : 1.0) : 10.0;
        if (!m_selection.empty())
            runGuarded([&] { moveSelectedPoints(step, false); });
        return;
    }
    if (m_selection.empty())
        return;
    // Points can be selected without an active one, for example after a press on a curve; the walk
    // then starts at the first selected point.
    if (m_activePoint == -1)
        m_activePoint = *m_selection.begin();
    const int target = getNeighboringPoint(m_activePoint, arrow->direction);
    // With Shift the neighbour joins the selection, without it the neighbour replaces it.
    if (!shift) {
        m_selection.clear();
        m_selectedCurve = -1;
    }
    m_selection.insert(target);
    m_activePoint = target;
    Q_EMIT ctrlPtsSelectionChanged();
    update();
}

// ---- Painting ----

void MaskGraphic::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Curves first, so that the points lie on top of them. Points are drawn only while the item is
    // enabled.
    paintCurves(painter);
    if (isEnabled())
        paintPoints(painter);
    ProjectorGraphic::paint(painter, option, widget);
}

void MaskGraphic::paintCurves(QPainter* painter) const {
    const double u = getUnscaleFactor();
    const bool enabled = isEnabled();
    const bool focus = hasFocus();
    painter->setBrush(Qt::NoBrush);
    const auto draw = [&](const std::vector<QPointF>& samples, const QPen& withPen) {
        painter->setPen(withPen);
        painter->drawPolyline(samples.data(), int(samples.size()));
    };
    for (std::size_t c = 0; c < m_samples.size(); ++c) {
        const std::vector<QPointF>& samples = m_samples[c];
        if (samples.size() < 2)
            continue;
        const int curve = int(c);
        if (!enabled) {
            draw(samples, pen(kDisabledColour, u));
        } else if (curve == m_selectedCurve) {
            // A wide black line goes under a narrower coloured one, which leaves a dark rim: 3
            // against 1.5 shows 0.75 on each side. The pressed curve's line of 2 narrows the rim
            // to 0.5.
            draw(samples, pen(QColor(0, 0, 0), 3 * u));
            if (focus)
                draw(samples, pen(kSelectedColour, curve == m_pressedCurve ? 2 * u : 1.5 * u));
            else
                draw(samples, pen(kUnfocusedColour, 1.5 * u));
        } else if (curve == m_hoveredCurve) {
            draw(samples, pen(QColor(0, 0, 0), 3 * u));
            draw(samples, pen(QColor(255, 255, 255), 1.5 * u));
        } else {
            draw(samples, pen(QColor(0, 0, 0), u));
        }
    }
}

void MaskGraphic::paintPoints(QPainter* painter) const {
    const double u = getUnscaleFactor();
    const bool focus = hasFocus();
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const int index = int(i);
        const bool selected = m_selection.count(index) > 0;
        bool large = true;
        // The active point gets its own colour only if it is selected too and the item has the
        // focus.
        if (selected && focus)
            painter->setBrush(index == m_activePoint ? QColor(255, 223, 128) : QColor(255, 192, 0, 128));
        else if (selected)
            painter->setBrush(QColor(192, 192, 192, 128));
        else if (index == m_hoveredPoint)
            painter->setBrush(QColor(255, 255, 255, 128));
        else
            large = false;
        if (large) {
            painter->setPen(pen(QColor(0, 0, 0), u));
        } else {
            painter->setBrush(QColor(0, 0, 0));
            painter->setPen(Qt::NoPen);
        }
        // Both sizes grow with the unscale factor, as the hit square does.
        const double radius = (large ? 6.5 : 3.5) * u;
        const double side = (large ? 13.0 : 7.0) * u;
        const QPointF centre = toQPoint(*m_points[i]->point);
        // Corners are squares cut to whole units: for a centre of (100, 50) and a side of 13, the
        // square starts at (93, 43). The other points are circles and keep their exact centre.
        if (isCorner(index))
            painter->drawRect(QRectF(int(centre.x() - side / 2), int(centre.y() - side / 2), int(side), int(side)));
        else
            painter->drawEllipse(centre, radius, radius);
    }
}
