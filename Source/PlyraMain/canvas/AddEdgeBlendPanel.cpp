/*
 * Covers a blend with an item that previews a new edge blend under the pointer and adds it on a
 * left press. Hover moves store the position, and painting derives the highlighted band from it.
 * The position (−1, −1) stands for no pointer: it fails the range test, so nothing is drawn.
 */
#include "PlyraMain/canvas/AddEdgeBlendPanel.h"

#include "PlyraMain/canvas/BlendLockScope.h"

#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/EdgeBlend.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <memory>

namespace {

const QColor kPreviewColour(128, 128, 128, 64);
const Point<int, 2> kInitialPointCounts{3, 3};

}  // namespace

// A null blend gives a 0 × 0 panel that shows no preview and ignores presses.
AddEdgeBlendPanel::AddEdgeBlendPanel(Blend* blend, QGraphicsView* view, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_view(view), m_width(blend ? blend->getResolution().x : 0),
      m_height(blend ? blend->getResolution().y : 0), m_blend(blend),
      m_cursor(QPixmap(QStringLiteral(":/Plyra/Resources/AddBlendCursor.png")), 32, 32) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setFlag(QGraphicsItem::ItemIsFocusable);
    setCursor(m_cursor);
    setToolTip(
        tr("<html><head/><body><p>Click near an edge to add a new edge blend.</p><p>To cancel, press Escape "
           "or toggle the add blend button off.</p></body></html>"));
}

AddEdgeBlendPanel::~AddEdgeBlendPanel() = default;

void AddEdgeBlendPanel::resetHoverPosition() {
    m_hoverPosition = QPointF(-1, -1);
    update();
}

// On 800 × 600, (100, 300) gives the left band up to x = 200, (400, 550) the bottom band from y =
// 450, (400, 40) the top band and (750, 300) the right band from x = 600.
QRectF AddEdgeBlendPanel::previewRect(QPointF pos) const {
    const double x = pos.x();
    const double y = pos.y();
    const int w = m_width;
    const int h = m_height;
    // The negated form also turns away NaN coordinates, for which each comparison is false.
    if (!(x >= 0 && x < w && y >= 0 && y < h))
        return QRectF();
    // The same tests as the edge blend's choice of its edge, so the preview is what a click makes.
    if (x < y && x < h - y && x < w - x)
        return QRectF(0, 0, int(w * 0.25), h);
    if (y > h - y && h - y < w - x)
        return QRectF(0, int(h * 0.75), w, int(h * 0.25));
    // Ties fall through the strict tests above: on 800 × 600, (300, 300) is equally far from left,
    // top and bottom and gets the top band.
    if (y < w - x)
        return QRectF(0, 0, w, int(h * 0.25));
    return QRectF(int(w * 0.75), 0, int(w * 0.25), h);
}

QRectF AddEdgeBlendPanel::boundingRect() const {
    return QRectF(0, 0, m_width, m_height);
}

void AddEdgeBlendPanel::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRectF preview = previewRect(m_hoverPosition);
    if (preview.isNull())
        return;
    painter->setBrush(kPreviewColour);
    painter->setPen(Qt::NoPen);
    painter->drawRect(preview);
}

void AddEdgeBlendPanel::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    m_hoverPosition = event->pos();
    update();
}

void AddEdgeBlendPanel::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    m_hoverPosition = QPointF(-1, -1);
    update();
}

void AddEdgeBlendPanel::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_blend) {
        // Ignoring the press lets the scene offer it to an item beneath.
        event->ignore();
        return;
    }
    // The press is where the pointer is; a press that came without a hover move still adds the
    // edge blend that is under it.
    m_hoverPosition = event->pos();
    // Built before the lock is taken, so the lock is held only while the blend's list changes.
    auto edgeBlend = std::make_unique<EdgeBlend>(m_width, m_height);
    edgeBlend->setInitialCurves({m_hoverPosition.x(), m_hoverPosition.y()}, kInitialPointCounts);
    {
        // The blend calculation and the renderers walk the edge blends under the blend lock.
        const BlendLockScope lock(m_blend);
        // The edge blend is handed over here; edgeBlend must not be used afterwards.
        m_blend->addEdgeBlend(std::move(edgeBlend));
    }
    event->accept();
    // Hides the preview until the next hover move.
    m_hoverPosition = QPointF(-1, -1);
    update();
    // Emitted after the lock's scope has ended, so connected slots do not run while this method
    // holds the blend lock.
    Q_EMIT edgeBlendAdded();
}
