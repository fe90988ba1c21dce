/*
 * Applies the zoom steps, the fit and the resize notice of the canvas view. Both the buttons and
 * the wheel end in zoomIn and zoomOut, which change the transform first and then emit hasNewScale,
 * so receivers read the scale that already applies. The wheel handler sets the scroll bars after
 * those receivers have returned.
 */
#include "PlyraMain/canvas/CanvasView.h"

#include "PlyraMain/canvas/CanvasGuard.h"

#include <QBrush>
#include <QColor>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

CanvasView::CanvasView(QWidget* parent) : QGraphicsView(parent) {
    setBackgroundBrush(QBrush(QColor(146, 146, 146), Qt::SolidPattern));
    setDragMode(QGraphicsView::ScrollHandDrag);
}

CanvasView::~CanvasView() = default;

void CanvasView::zoomIn() {
    const double scale = transform().m11();
    double factor = kZoomFactor;
    // From a scale of 4.0 a full step would give 4.8, so the factor becomes 4.5 / 4.0 = 1.125.
    if (scale * kZoomFactor > kMaximumScale)
        factor = kMaximumScale / scale;
    QGraphicsView::scale(factor, factor);
    Q_EMIT hasNewScale();
}

void CanvasView::zoomOut() {
    const double scale = transform().m11();
    const QRectF scene = sceneRect();
    if (scene.width() * scale * 4.0 < width() || scene.height() * scale * 4.0 < height())
        return;
    QGraphicsView::scale(1.0 / kZoomFactor, 1.0 / kZoomFactor);
    Q_EMIT hasNewScale();
}

void CanvasView::zoomToFit(const QRectF& rectangle) {
    fitInView(rectangle, Qt::KeepAspectRatio);
    Q_EMIT hasNewScale();
    fitInView(sceneRect(), Qt::KeepAspectRatio);
}

void CanvasView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    CanvasGuard::run([this] { Q_EMIT hasNewSize(); });
}

void CanvasView::wheelEvent(QWheelEvent* event) {
    const QPointF position = event->position();
    const QPoint cursor(int(position.x()), int(position.y()));
    const QPointF scenePoint = mapToScene(cursor);
    const QPoint delta = event->angleDelta();
    const int primary = delta.y() != 0 ? delta.y() : delta.x();
    // The receivers of the new scale run inside this handler.
    CanvasGuard::run([&] {
        if (primary < 0)
            zoomOut();
        else
            zoomIn();
    });
    // A scene point at x 100 under a scale of 2.4 maps to 240; with the cursor at 50 the bar goes
    // to 190, which keeps the point under the cursor.
    const QPointF moved = transform().map(scenePoint);
    horizontalScrollBar()->setValue(int(moved.x() - cursor.x()));
    verticalScrollBar()->setValue(int(moved.y() - cursor.y()));
    event->accept();
}
