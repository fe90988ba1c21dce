/*
 * Test doubles for driving projector editor code without a real projector widget. The host answers
 * queries from public fields a test sets and logs the update calls it receives. A left press on
 * the editor passes through the base class, starts a rubber band, and each band reported back
 * lands in a vector the test can inspect. The layer owns one such editor as its child item,
 * connects its undo signals and keeps the focus objects it is handed.
 */
#pragma once

#include "PlyraMain/canvas/IEditorHost.h"
#include "PlyraMain/canvas/ProjectorGraphic.h"
#include "PlyraMain/canvas/ProjectorWidgetLayer.h"

#include <QGraphicsSceneMouseEvent>
#include <QObject>
#include <QRectF>
#include <QStringList>

#include <vector>

namespace EditorTest {

/// A projector widget as the editors see it: records what they call, in order.
class RecordingHost : public QObject, public IEditorHost {
public:
    QObject* hostObject() override { return this; }
    QRectF getRubberBandRect() const override { return widgetBand; }
    ICanvasScene* canvasScene() const override { return scene; }
    bool canvasEditsScreenMask() const override { return screenMask; }
    void updateSelectedPoints() override { calls << "updateSelectedPoints"; }
    void updateSize() override { calls << "updateSize"; }
    void updateMask() override { calls << "updateMask"; }

    QStringList calls;
    QRectF widgetBand;
    // Not owned; it stays null until a test assigns a scene that outlives its use here.
    ICanvasScene* scene = nullptr;
    bool screenMask = false;
};

/// An editor over (0, 0) to (400, 300) that starts a rubber band on every left press and
/// records the bands it is given. Its point operations hold nothing.
class BandEditor : public ProjectorGraphic {
public:
    BandEditor(const QGraphicsView* view, IEditorHost* widget, QGraphicsItem* parent)
        : ProjectorGraphic(view, widget, parent) {
        resetBounds(QPointF(0, 0));
        growBounds(QPointF(400, 300));
    }

    UIDSet addControlPoints(const PointInfoSet&, bool) override { return {}; }
    void deleteControlPoints(const UIDSet&) override {}
    void moveControlPoints(const MoveSet&) override {}
    // Echoes whatever uid it is asked for with the same fixed values, so an unknown uid is not
    // reported as missing.
    PointInfo_2Dim getPointInformation(const std::wstring& uid) const override {
        return PointInfo_2Dim(0, 0, 0, 0, -1, -1.0, uid);
    }
    bool canAddFreeFormPoint() override { return canAdd; }

    using ProjectorGraphic::areEqualWithinTolerance;
    using ProjectorGraphic::enableAddPointCursor;
    using ProjectorGraphic::getPairWithMatchingUID;
    using ProjectorGraphic::isCornerPoint;
    using ProjectorGraphic::isUndoMacroOpen;
    using ProjectorGraphic::layer;
    using ProjectorGraphic::pressPosition;
    using ProjectorGraphic::rubberBandRect;
    using ProjectorGraphic::runGuarded;
    using ProjectorGraphic::setMouseMoveUndoMacro;
    using ProjectorGraphic::updateCursor;

    std::vector<QRectF> bands;
    bool canAdd = true;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        // The base class sees every button first; a right press stops there and starts no band.
        ProjectorGraphic::mousePressEvent(event);
        if (event->button() == Qt::LeftButton)
            startRubberBanding();
    }
    void rubberBandSelectionChanged(const QRectF& band) override { bands.push_back(band); }
};

/// A layer that holds one band editor and relays its undo signals.
class EditorLayer : public ProjectorWidgetLayer {
public:
    EditorLayer(const QGraphicsView* view, IEditorHost* widget) : editor(view, widget, this) {
        relayUndoSignals(&editor);
    }
    void handleFocusObject(IFocusObject* object) override { focused.push_back(object); }

    // As a member, the editor is destroyed before the layer's base class. It detaches from its
    // parent item then, so the parent does not delete it a second time.
    BandEditor editor;
    std::vector<IFocusObject*> focused;
};

}  // namespace EditorTest
