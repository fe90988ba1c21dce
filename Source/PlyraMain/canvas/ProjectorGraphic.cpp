/*
 * Provides the mouse, cursor, bounds and label behaviour that the point editors build on. A press
 * stores the anchor, a subclass decides whether a rubber band starts, moves stretch the band and
 * report it through `rubberBandSelectionChanged`, and the release ends it. Subclasses feed their
 * points into the shared bounds, which determine the bounding rectangle and the mouse shape. Work
 * that may fail runs through `runGuarded`, so that a failure during a drag does not leave the undo
 * macro open.
 */
#include "PlyraMain/canvas/ProjectorGraphic.h"

#include "PlyraMain/canvas/IEditorHost.h"
#include "PlyraMain/canvas/ProjectorWidgetLayer.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

const QColor kRubberBandColour(0, 91, 211);
const int kRubberBandAlpha = 92;
// Labels are left out when the view shows the canvas smaller than this.
const double kLabelUnscaleLimit = 16.0;
const double kCornerTolerance = 1e-7;

}  // namespace

// `m_layer` stays null when there is no parent or the parent is not a projector layer, so users of
// `layer()` must allow for null.
ProjectorGraphic::ProjectorGraphic(const QGraphicsView* view, IEditorHost* widget, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_widget(widget),
      m_layer(parent ? qobject_cast<ProjectorWidgetLayer*>(parent->toGraphicsObject()) : nullptr), m_view(view) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setFlag(QGraphicsItem::ItemIsFocusable);
    // The filter sits on the application because Alt must be noticed even while another object has
    // the keyboard focus. Qt removes it when this object is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    if (m_view && m_widget) {
        m_addPointCursor = QCursor(QPixmap(QStringLiteral(":/Plyra/Resources/NewPointCursor.png")), 15, 15);
        // The host is the context of the connections: they end when either it or this editor is
        // destroyed, so `target` is not called after that.
        QObject* host = m_widget->hostObject();
        IEditorHost* target = m_widget;
        connect(this, &ProjectorGraphic::ctrlPtsSelectionChanged, host, [target] { target->updateSelectedPoints(); });
        connect(this, &ProjectorGraphic::ctrlPtsMoved, host, [target] {
            target->updateSelectedPoints();
            target->updateSize();
        });
        connect(this, &ProjectorGraphic::maskChanged, host, [target] { target->updateMask(); });
    }
}

ProjectorGraphic::~ProjectorGraphic() = default;

bool ProjectorGraphic::canDeleteSelectedControlPoints() {
    return true;
}

void ProjectorGraphic::deleteSelectedControlPoints() {}

std::vector<Point<float, 2>> ProjectorGraphic::getSelectedPoints() {
    return {};
}

bool ProjectorGraphic::canAddFreeFormPoint() {
    return true;
}

bool ProjectorGraphic::canDeleteGridPoint() {
    return true;
}

void ProjectorGraphic::rubberBandSelectionChanged(const QRectF&) {}

ICanvasScene* ProjectorGraphic::getCanvasScene() {
    return m_widget ? m_widget->canvasScene() : nullptr;
}

// A view at half size has a scale of 0.5 and gives 2, so a pen of that width is still one pixel
// wide on screen.
double ProjectorGraphic::getUnscaleFactor() const {
    return m_view ? 1.0 / m_view->transform().m11() : 1.0;
}

// Only ever widens, so a new round must start with `resetBounds`. From the initial zeros, points
// (5, 5) and (9, 9) would give (0, 0) to (9, 9) instead of starting at (5, 5).
void ProjectorGraphic::growBounds(const QPointF& point) {
    m_boundsMin.x = std::min(m_boundsMin.x, point.x());
    m_boundsMin.y = std::min(m_boundsMin.y, point.y());
    m_boundsMax.x = std::max(m_boundsMax.x, point.x());
    m_boundsMax.y = std::max(m_boundsMax.y, point.y());
}

void ProjectorGraphic::resetBounds(const QPointF& point) {
    m_boundsMin = {point.x(), point.y()};
    m_boundsMax = m_boundsMin;
}

QRectF ProjectorGraphic::calculatedBounds() const {
    return QRectF(QPointF(m_boundsMin.x, m_boundsMin.y), QPointF(m_boundsMax.x, m_boundsMax.y));
}

bool ProjectorGraphic::areEqualWithinTolerance(double a, double b, double tolerance) {
    return std::abs(a - b) <= tolerance;
}

// Both coordinates must match: in a 100 by 50 area, (100, 0) is a corner but (100, 20) only lies
// on a side.
bool ProjectorGraphic::isCornerPoint(double x, double y, double width, double height) {
    const bool onSide =
        areEqualWithinTolerance(x, 0.0, kCornerTolerance) || areEqualWithinTolerance(x, width, kCornerTolerance);
    const bool onEdge =
        areEqualWithinTolerance(y, 0.0, kCornerTolerance) || areEqualWithinTolerance(y, height, kCornerTolerance);
    return onSide && onEdge;
}

bool ProjectorGraphic::hasMovedSincePress(const QGraphicsSceneMouseEvent* event) const {
    return event->pos() != m_pressPos;
}

QPointF ProjectorGraphic::mouseDelta(const QGraphicsSceneMouseEvent* event) const {
    return event->pos() - m_pressPos;
}

QRectF ProjectorGraphic::boundingRect() const {
    return boundingRectFor(calculatedBounds());
}

// The widget's rubber band area is included because `paint` clips the band to the bounding
// rectangle; with the points' bounds alone, a band dragged beyond them would be cut off.
QRectF ProjectorGraphic::boundingRectFor(const QRectF& bounds) const {
    return m_widget ? bounds.united(m_widget->getRubberBandRect()) : bounds;
}

QPainterPath ProjectorGraphic::shape() const {
    QPainterPath path;
    path.addRect(isEnabled() ? boundingRect() : QRectF());
    return path;
}

void ProjectorGraphic::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!isEnabled() || !m_rubberBanding)
        return;
    // Both sizes are zero after a press without movement, so a plain click shows no band.
    if (m_rubberBandRect.width() == 0.0 && m_rubberBandRect.height() == 0.0)
        return;
    QColor fill = kRubberBandColour;
    fill.setAlpha(kRubberBandAlpha);
    painter->setBrush(fill);
    painter->setPen(QPen(QBrush(kRubberBandColour), getUnscaleFactor(), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The intersection also turns a band dragged up or left, with negative sizes, into a normal
    // rectangle.
    painter->drawRect(m_rubberBandRect.intersected(boundingRect()));
}

void ProjectorGraphic::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPos = event->pos();
    // Empties the band left by the previous drag. Banding itself is not started here; that takes a
    // call to `startRubberBanding`.
    m_rubberBandRect = QRectF(m_pressPos, QSizeF(0.0, 0.0));
}

void ProjectorGraphic::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!m_rubberBanding)
        return;
    if (hasMovedSincePress(event)) {
        m_rubberBandRect = QRectF(m_pressPos, event->pos());
        // A copy, so the selection handler works on a fixed rectangle even if the member changes
        // while it runs.
        const QRectF band = m_rubberBandRect;
        runGuarded([&] { rubberBandSelectionChanged(band); });
    }
    update();
}

void ProjectorGraphic::mouseReleaseEvent(QGraphicsSceneMouseEvent*) {
    m_rubberBanding = false;
    update();
}

void ProjectorGraphic::updateCursor(Qt::KeyboardModifiers modifiers) {
    if (m_addPointCursorEnabled && modifiers.testFlag(Qt::AltModifier)) {
        // When Alt is held but no point may be added here, the cursor is left as it was and not
        // set to the arrow.
        const bool screenMask = m_widget && m_widget->canvasEditsScreenMask();
        if (canAddFreeFormPoint() && !screenMask)
            setCursor(m_addPointCursor);
        return;
    }
    setCursor(Qt::ArrowCursor);
}

void ProjectorGraphic::setMouseMoveUndoMacro(bool open) {
    // Keeps begin and end paired: several moves that each ask for an open macro emit one begin,
    // and a close without an open macro emits nothing.
    if (open == m_undoMacroOpen)
        return;
    // Set before the signal, so a nested call with the same value from a slot returns at once.
    m_undoMacroOpen = open;
    if (open)
        Q_EMIT beginUndoMacro(tr("Undo Movement"));
    else
        Q_EMIT endUndoMacro();
}

void ProjectorGraphic::closeMacroAfterFailure() {
    setMouseMoveUndoMacro(false);
}

bool ProjectorGraphic::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The press or release of Alt itself decides the modifier passed on, not the event's own
        // modifier state.
        if (key->key() == Qt::Key_Alt)
            runGuarded([&] { updateCursor(type == QEvent::KeyPress ? Qt::AltModifier : Qt::NoModifier); });
    }
    return QGraphicsObject::eventFilter(watched, event);
}

PointLabelAttributes ProjectorGraphic::getPointLabelAttributes(const QString& text, const QPointF& position,
                                                               const QPointF& limit, double offset, bool bold) const {
    PointLabelAttributes label;
    const double unscale = getUnscaleFactor();
    // Label sizes grow with the unscale factor up to 16. At 20 the factor used is 16 and the text
    // stays empty.
    const double a = m_view ? std::min(unscale, kLabelUnscaleLimit) : 1.0;
    if (!m_view || unscale < kLabelUnscaleLimit)
        label.text = text;

    // The base shrinks as the view zooms out: factor 1 gives 11 pixels, factor 4 gives 10 * 4 = 40
    // and factor 10 gives 8 * 10 = 80. Bold at factor 1 gives 14.
    const double base = a < 2.0 ? 11.0 : (a > 8.0 ? 8.0 : 10.0);
    label.font.setPixelSize(int(std::ceil((bold ? base + 3.0 : base) * a)));
    label.font.setBold(bold);

    const QRectF area(0.0, 0.0, 80.0 * a, 20.0 * a);
    QPixmap pixmap(int(area.width()), int(area.height()));
    {
        // The pixmap is only a device to measure the text with; nothing is drawn on it.
        QPainter painter(&pixmap);
        painter.setFont(label.font);
        painter.setPen(Qt::black);
        label.rect = painter.boundingRect(area, 0, label.text);
    }

    const double shift = a * offset;
    // With factor 1, offset 5 and a point at x = 100, a label 30 wide spans 105 to 135. If the
    // limit is 120, its right side moves to 95, left of the point. The vertical placement works
    // the same way.
    label.rect.moveLeft(position.x() + shift);
    if (label.rect.right() > limit.x())
        label.rect.moveRight(position.x() - shift);
    label.rect.moveTop(position.y() + shift);
    if (label.rect.bottom() > limit.y())
        label.rect.moveBottom(position.y() - shift);

    // Must follow the placement, because it is derived from the final text rectangle.
    if (bold)
        label.highlightRect = label.rect.adjusted(-1.5 * a, -1.5 * a, 1.5 * a, 1.5 * a);
    return label;
}
