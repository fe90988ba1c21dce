#pragma once

#include "PlyraMain/canvas/ICanvasHost.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraControl/document/Set.h"
#include "CanvasWorld.h"
#include "FakeProjectors.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace ProjectorWidgetTesting {

/// A bare scene that stands in for the canvas scene: cells of 2000 x 1200 from the origin, the
/// enabled layer and the keystone mode as the test sets them, and every request a widget makes
/// written to `calls`. Enabling a layer enables it on every widget, as the canvas does.
class RecordingCanvas : public QGraphicsScene, public ICanvasHost {
public:
    bool getKeystoneMode() const override { return keystone; }
    void setKeystoneMode(bool on) override { keystone = on; }
    ProjectorLayer getEnabledLayer() const override { return enabled; }
    void setEnabledLayer(ProjectorLayer layer) override {
        calls.push_back("setEnabledLayer " + std::to_string(layerBits(layer)));
        enabled = layer;
        for (QGraphicsItem* item : items())
            if (auto* widget = dynamic_cast<ProjectorWidget*>(item))
                widget->setEnabledLayer(layer);
    }
    bool isSending() const override { return sending; }
    QSizeF getCellSize() const override { return cellSize; }
    QPointF getCellPosition(const QPoint& index) const override {
        return QPointF(index.x() * cellSize.width(), index.y() * cellSize.height());
    }
    void recordGridIndex(ProjectorWidget*, const QPoint& index) override {
        calls.push_back("recordGridIndex " + std::to_string(index.x()) + "," + std::to_string(index.y()));
    }
    void updateGridCellSize() override { calls.push_back("updateGridCellSize"); }
    QPoint getIndexFromScenePos(const QPointF& position) const override {
        return QPoint(qRound(position.x() / cellSize.width()), qRound(position.y() / cellSize.height()));
    }
    bool isIndexOccupied(const QPoint&) const override { return false; }
    void buildOccupiedIndexSet() override {}
    void updateGridAfterDrop() override { calls.push_back("updateGridAfterDrop"); }
    void updateSelectedPoints(ProjectorWidget*, bool redraw) override {
        calls.push_back(std::string("updateSelectedPoints ") + (redraw ? "redraw" : "quiet"));
    }
    void showIdentificationMarkerOnProjector(ProjectorWidget*, const QString& text, bool selected) override {
        calls.push_back("marker '" + text.toStdString() + "' " + (selected ? "selected" : "plain"));
    }
    void setTestPatternColor(ProjectorWidget*, int colour) override {
        calls.push_back("setTestPatternColor " + std::to_string(colour));
    }
    void showSelectedPointsColourChanged(ProjectorWidget*) override { calls.push_back("selectedPointsColourChanged"); }
    PlyraModel* getApplicationModel() const override { return model; }

    bool keystone = false;
    bool sending = false;
    ProjectorLayer enabled = ProjectorLayer::Warp;
    QSizeF cellSize{2000, 1200};
    PlyraModel* model = nullptr;
    std::vector<std::string> calls;
};

/// The canvas world with a recording canvas in its view and a fake device manager holding the
/// projectors the sets name.
class ProjectorWidgetWorld : public PlyraTest::CanvasWorld {
protected:
    ProjectorWidgetWorld() {
        manager.install();
        canvas.setSceneRect(-1000, -1000, 8000, 4000);
        view->setScene(&canvas);
    }
    ~ProjectorWidgetWorld() override {
        widgets.clear();
        view->setScene(nullptr);
    }

    /// A set of `width` x `height` on a projector named `name`, shown by a new widget in cell
    /// (column, 0); the widget's undo signals reach the world's stack.
    ProjectorWidget* addWidget(const std::wstring& uid, const std::wstring& name, int width = 1920, int height = 1080,
                               int column = 0, Communicator* communicator = nullptr) {
        PlyraTest::makeFakeProjectorDevice(manager, log, uid, name, communicator);
        return addWidgetFor(std::make_unique<PlyraControl::Set>(PlyraProjectorUID(uid), Point<int, 2>(width, height),
                                                                name, Point<int, 2>(3, 3)),
                            column);
    }
    /// A new widget over `set` in cell (column, 0), as above.
    ProjectorWidget* addWidgetFor(std::unique_ptr<PlyraControl::Set> set, int column) {
        sets.push_back(std::move(set));
        auto widget = std::make_unique<ProjectorWidget>(view.get(), &canvas, sets.back().get());
        widget->setObjectName(QString::fromStdWString(sets.back()->getUID().asString()));
        canvas.addItem(widget.get());
        widget->setIndex(column, 0);
        wireUndo(widget.get());
        widgets.push_back(std::move(widget));
        return widgets.back().get();
    }

    /// The widget rendered at zoom 1 over its bounding rectangle; pixel (x, y) of the image is
    /// item point (x + left, y + top) of the rectangle.
    QImage renderWidget(ProjectorWidget* widget) {
        const QRectF source = widget->sceneBoundingRect();
        QImage image(source.size().toSize(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        canvas.render(&painter, QRectF(QPointF(0, 0), source.size()), source);
        return image;
    }
    static QColor pixelAt(const QImage& image, ProjectorWidget* widget, QPointF itemPoint) {
        const QPointF p = itemPoint - widget->boundingRect().topLeft();
        return image.pixelColor(static_cast<int>(p.x()), static_cast<int>(p.y()));
    }

    /// The viewport pixel over point `p` of what a test drives (a fixture maps its own item's
    /// points); here, a scene point.
    virtual QPoint at(QPointF p) const { return view->mapFromScene(p); }
    /// What a fixture does before each press at `p` (e.g. scroll it into the view).
    virtual void beforePress(QPointF) {}

    // Mouse and keys through the view's viewport at points `at` maps; a move carries the
    // buttons pressed and not yet released.
    void press(QPointF p, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        beforePress(p);
        QTest::mousePress(view->viewport(), button, modifiers, at(p));
        m_held |= button;
    }
    void moveTo(QPointF p) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at(p)), Qt::NoButton, m_held, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    }
    void release(QPointF p, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(view->viewport(), button, modifiers, at(p));
        m_held &= ~Qt::MouseButtons(button);
    }
    void click(QPointF p, Qt::KeyboardModifiers modifiers = {}) {
        press(p, modifiers);
        release(p, modifiers);
    }
    void drag(QPointF from, QPointF to) {
        press(from);
        moveTo((from + to) / 2);
        moveTo(to);
        release(to);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(view->viewport(), Qt::Key(key), modifiers);
    }

    std::shared_ptr<PlatformTesting::FakeCallLog> log = std::make_shared<PlatformTesting::FakeCallLog>();
    PlatformTesting::FakeDeviceManager manager;
    RecordingCanvas canvas;
    std::vector<std::unique_ptr<PlyraControl::Set>> sets;
    std::vector<std::unique_ptr<ProjectorWidget>> widgets;  // before the canvas goes

private:
    Qt::MouseButtons m_held;
};

}  // namespace ProjectorWidgetTesting
