#pragma once

#include "PlyraMain/canvas/BULayer.h"
#include "PlyraMain/canvas/BrightnessGrid.h"
#include "PlyraMain/canvas/GainControlWidget.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "ProjectorWidgetTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyleOptionGraphicsItem>
#include <QTest>

#include <sstream>
#include <string>
#include <vector>

namespace BrightnessEditorTesting {

/// One point of a map a test lays out: position and intensity.
struct PointSpec {
    float x, y, intensity;
};

/// Everything of a map that undo and redo must give back, as one text: points with UIDs,
/// positions and intensities, polylines, boundary mode, circle diameter, global intensity.
inline std::wstring describe(const BrightnessUniformity& map) {
    std::wostringstream out;
    out << L"mode " << map.isBUBoundaryMode() << L" diameter " << map.getBUCircleDiameter() << L" global "
        << map.getGlobalIntensity() << L"\n";
    for (auto it = map.pointBegin(); it != map.pointEnd(); ++it)
        out << it->first << L" " << it->second.uid << L" " << it->second.position.x << L"," << it->second.position.y
            << L" " << it->second.intensity << L"\n";
    for (auto it = map.polylineBegin(); it != map.polylineEnd(); ++it) {
        out << L"polyline " << it->first << (it->second.isClosed() ? L" closed" : L" open");
        for (auto uid = it->second.pointBegin(); uid != it->second.pointEnd(); ++uid)
            out << L" " << *uid;
        out << L"\n";
    }
    return out.str();
}

/// A projector widget of 800 x 600 with Brightness Uniformity the enabled layer, shown at zoom 1
/// in the world's view; its grid, layer and map.
class BrightnessEditorWorld : public ProjectorWidgetTesting::ProjectorWidgetWorld {
protected:
    explicit BrightnessEditorWorld(int width = 800, int height = 600) {
        widget = addWidget(L"{0000-bright}", L"Bright", width, height);
        canvas.setEnabledLayer(ProjectorLayer::BrightnessUniformity);
        layer = dynamic_cast<BULayer*>(widget->getLayer(ProjectorLayer::BrightnessUniformity));
        grid = layer->getGrid();
        map = widget->getSet()->getBrightnessUniformity();
        QApplication::setActiveWindow(view.get());
        view->activateWindow();
        view->setTransform(QTransform());
        view->centerOn(widget->mapToScene(QPointF(width / 2.0, height / 2.0)));
    }

    /// Replaces the map by isolated points (indexes 0, 1, ... in that order); forgets the undo
    /// history.
    void use(const std::vector<PointSpec>& points, float global = 1.0f, bool boundary = false) {
        BrightnessUniformity laid = *map;
        std::vector<std::wstring> uids;
        for (auto it = laid.pointBegin(); it != laid.pointEnd(); ++it)
            uids.push_back(it->second.uid);
        for (const auto& uid : uids)
            laid.deletePoint(uid);
        for (const PointSpec& p : points)
            laid.addIsolatedPoint({p.x, p.y}, p.intensity, L"");
        laid.setGlobalIntensity(global);
        laid.setBUBoundaryMode(boundary);
        grid->restoreMap(laid);
        undoStack.clear();
        undoLog.clear();
    }
    float intensity(int index) const { return map->getBUPoint(index)->intensity; }
    QPointF position(int index) const {
        const BUPoint* p = map->getBUPoint(index);
        return QPointF(p->position.x, p->position.y);
    }

    QPoint at(QPointF p) const override { return view->mapFromScene(grid->mapToScene(p)); }
    void hover(QPointF p, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseMove(view->viewport(), at(p) + QPoint(1, 1));
        QMouseEvent move(QEvent::MouseMove, QPointF(at(p)), Qt::NoButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(view->viewport(), &move);
    }
    /// A key pressed on the grid, as the scene hands it to its focus item.
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        canvas.sendEvent(grid, &event);
    }
    std::vector<int> selection() const { return grid->selection(); }

    /// The grid alone painted on a transparent picture of the raster's size, item pixel for
    /// pixel.
    QImage paintGrid() {
        const Point<int, 2> resolution = map->getResolution();
        QImage image(resolution.x, resolution.y, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOptionGraphicsItem option;
        option.rect = QRect(0, 0, resolution.x, resolution.y);
        option.exposedRect = QRectF(option.rect);
        grid->paint(&painter, &option, nullptr);
        painter.end();
        return image;
    }

    ProjectorWidget* widget = nullptr;
    BULayer* layer = nullptr;
    BrightnessGrid* grid = nullptr;
    BrightnessUniformity* map = nullptr;
};

}  // namespace BrightnessEditorTesting
