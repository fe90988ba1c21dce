#pragma once

#include "PlyraMain/canvas/ProjectorLayer.h"
#include "PlyraUILogic/ICanvasScene.h"

#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <QString>

class PlyraModel;
class ProjectorWidget;

/// What a projector widget asks of the canvas scene it lies on: the canvas-wide enabled layer
/// and modes, the grid of cells, and the requests that reach the projectors through the
/// application model. The canvas scene implements it. UI thread only.
class ICanvasHost : public ICanvasScene {
public:
    virtual ~ICanvasHost() = default;

    /// The layer enabled on the whole canvas.
    virtual ProjectorLayer getEnabledLayer() const = 0;
    /// Enables `layer` on every projector widget of the canvas.
    virtual void setEnabledLayer(ProjectorLayer layer) = 0;
    /// Whether a send or test-pattern job is running.
    virtual bool isSending() const = 0;

    /// The size of one grid cell, in scene units.
    virtual QSizeF getCellSize() const = 0;
    /// The scene position of the cell's top-left corner.
    virtual QPointF getCellPosition(const QPoint& index) const = 0;
    /// The widget now occupies `index`.
    virtual void recordGridIndex(ProjectorWidget* widget, const QPoint& index) = 0;
    /// A widget's content changed size: the cells follow the largest widget.
    virtual void updateGridCellSize() = 0;
    /// The cell whose top-left corner is nearest to `position`.
    virtual QPoint getIndexFromScenePos(const QPointF& position) const = 0;
    /// Whether a widget occupies the cell; the cells of widgets being dragged stay occupied.
    virtual bool isIndexOccupied(const QPoint& index) const = 0;
    /// Rebuilds the occupied cells from the recorded ones.
    virtual void buildOccupiedIndexSet() = 0;
    /// Dragged widgets took their cells: renumber, fit the scene and tell the locations changed.
    virtual void updateGridAfterDrop() = 0;

    /// Refreshes the selected points of `widget` shown on its projector.
    virtual void updateSelectedPoints(ProjectorWidget* widget, bool redraw) = 0;
    /// Shows `text` as the identity marker on the widget's projector (nothing when empty).
    virtual void showIdentificationMarkerOnProjector(ProjectorWidget* widget, const QString& text, bool selected) = 0;
    /// Pushes the test-pattern colour of the widget's projector to its device.
    virtual void setTestPatternColor(ProjectorWidget* widget, int colour) = 0;
    /// The colour of the widget's selected points changed.
    virtual void showSelectedPointsColourChanged(ProjectorWidget* widget) = 0;

    /// The application model; null while the canvas has none.
    virtual PlyraModel* getApplicationModel() const = 0;

protected:
    ICanvasHost() = default;
    ICanvasHost(const ICanvasHost&) = default;
    ICanvasHost& operator=(const ICanvasHost&) = default;
};
