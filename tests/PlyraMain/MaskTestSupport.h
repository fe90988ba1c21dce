#pragma once

#include "PlyraMain/canvas/MaskGraphic.h"
#include "PlyraMain/canvas/MaskLayer.h"
#include "PlyraControl/blend/Mask.h"
#include "ProjectorWidgetTestSupport.h"

#include <QApplication>
#include <QGraphicsSceneHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace MaskTesting {

/// The default outline of a 1920 x 1080 mask, in the mask's order: the corners and the edge
/// midpoints clockwise from the top-left corner.
const QPointF P0(0, 0), P1(960, 0), P2(1920, 0), P3(1920, 540), P4(1920, 1080), P5(960, 1080), P6(0, 1080), P7(0, 540);

inline QPointF q(const Point<double, 2>& p) {
    return QPointF(p.x, p.y);
}

/// A projector widget of 1920 x 1080 (or another size) on the recording canvas with its mask
/// layer enabled, seen at half size; mouse and key helpers reach the mask editors through the
/// view.
class MaskWorld : public ProjectorWidgetTesting::ProjectorWidgetWorld {
protected:
    explicit MaskWorld(int width = 1920, int height = 1080) {
        widget = addWidget(L"{0000-mask}", L"Masked", width, height);
        canvas.setEnabledLayer(ProjectorLayer::Mask);
        QApplication::setActiveWindow(view.get());
        view->activateWindow();
        zoom(0.5, QPointF(width / 2.0, height / 2.0));
    }

    MaskLayer* layerOf(ProjectorLayer key = ProjectorLayer::Mask) const {
        return dynamic_cast<MaskLayer*>(widget->getLayer(key));
    }
    MaskGraphic* editorOf(ProjectorLayer key = ProjectorLayer::Mask) const { return layerOf(key)->getEditor(); }
    Mask* maskOf(ProjectorLayer key = ProjectorLayer::Mask) const { return layerOf(key)->getMask(); }
    std::vector<Point<double, 2>*> points(ProjectorLayer key = ProjectorLayer::Mask) const {
        return maskOf(key)->getCtrlPts();
    }
    QPointF point(int i, ProjectorLayer key = ProjectorLayer::Mask) const { return q(*points(key).at(i)); }
    std::vector<QPointF> positions(ProjectorLayer key = ProjectorLayer::Mask) const {
        std::vector<QPointF> all;
        for (const Point<double, 2>* p : points(key))
            all.push_back(q(*p));
        return all;
    }

    /// Shows the widget at `scale` with the raster point `centre` in the middle of the view.
    void zoom(double scale, QPointF centre) {
        view->setTransform(QTransform::fromScale(scale, scale));
        view->centerOn(widget->mapToScene(centre));
    }

    // The viewport pixel over a raster point, and the raster point a mouse event there carries.
    QPoint at(QPointF p) const override { return view->mapFromScene(widget->mapToScene(p)); }
    QPointF seen(QPointF p) const { return widget->mapFromScene(view->mapToScene(at(p))); }

    /// A hover move straight to the editor, at a raster point no viewport pixel may reach.
    void hover(MaskGraphic* editor, QPointF p) {
        QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
        event.setPos(p);
        event.setScenePos(editor->mapToScene(p));
        canvas.sendEvent(editor, &event);
    }

    /// The four bytes (blue, green, red, alpha) of the overlay's pixel (x, y).
    static std::vector<int> overlayPixel(const MaskLayer* layer, int x, int y) {
        const std::uint8_t* p = layer->getPixels().data() + (std::size_t(y) * layer->getImageWidth() + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    ProjectorWidget* widget = nullptr;
};

}  // namespace MaskTesting
