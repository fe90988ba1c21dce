#pragma once

#include "PlyraMain/Export.h"
#include <QGraphicsView>
#include <QRectF>

class QResizeEvent;
class QWheelEvent;

/// The view of the projector canvas: a grey background that scrolls by dragging, zoom by the
/// buttons and the mouse wheel between fixed limits, and a fit to a rectangle. It tells the
/// canvas when its scale (`hasNewScale`) or its size (`hasNewSize`) changed. The scale is the
/// horizontal factor of the view's transform. UI thread only.
class PLYRAMAIN_EXPORT CanvasView : public QGraphicsView {
    Q_OBJECT
public:
    /// The largest scale a zoom in reaches.
    static constexpr double kMaximumScale = 4.5;
    /// The factor of one zoom step.
    static constexpr double kZoomFactor = 1.2;

    explicit CanvasView(QWidget* parent = nullptr);
    ~CanvasView() override;

    /// Fits `rectangle` into the view keeping its aspect ratio, lets the canvas adjust its scene
    /// to the new scale (`hasNewScale`) and fits the scene rectangle as it then stands.
    virtual void zoomToFit(const QRectF& rectangle);

public Q_SLOTS:
    /// Scales up by 1.2, or up to exactly 4.5 where 1.2 would pass it.
    void zoomIn();
    /// Scales down by 1.2, unless the scene would already be under a quarter of the view in
    /// one direction; then nothing happens.
    void zoomOut();

Q_SIGNALS:
    void hasNewSize();
    void hasNewScale();

protected:
    void resizeEvent(QResizeEvent* event) override;
    /// Zooms (out for a negative delta, in otherwise) about the point under the cursor; the
    /// wheel never scrolls the view.
    void wheelEvent(QWheelEvent* event) override;
};
