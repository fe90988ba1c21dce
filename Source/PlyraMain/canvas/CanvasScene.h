#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ICanvasHost.h"
#include "PlyraMain/canvas/ProjectorLayer.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include "Common/Point.h"

#include <QGraphicsScene>
#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <QUndoCommand>

#include <map>
#include <set>
#include <vector>

class CanvasView;
class PlyraModel;
class ProjectorWidget;
class WarpBackgroundImage;

namespace PlyraControl {
class MemoryLocation;
class Set;
}  // namespace PlyraControl

/// Orders grid cells by column, then row.
struct CellOrder {
    bool operator()(const QPoint& a, const QPoint& b) const { return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y(); }
};

/// The graphics scene of the canvas: one projector widget per set of the document on a grid of
/// equal cells that fit the largest widget plus a margin that keeps its size on screen, the
/// editing modes of the whole canvas passed to every widget, the widgets' undo requests
/// relayed to the main window, and the commands on the selected widgets. UI thread only.
class PLYRAMAIN_EXPORT CanvasScene : public QGraphicsScene, public ICanvasHost {
    Q_OBJECT
public:
    /// `view` and `model` are borrowed and may be null; they outlive the scene.
    CanvasScene(CanvasView* view, PlyraModel* model, QObject* parent = nullptr);
    ~CanvasScene() override;

    /// The layer enabled when identification started; `Identify` while identification is off.
    ProjectorLayer layerBeforeIdentify = ProjectorLayer::Identify;

    // ICanvasScene
    bool getKeystoneMode() const override { return m_keystoneMode; }
    void setKeystoneMode(bool on) override;

    // ICanvasHost
    ProjectorLayer getEnabledLayer() const override { return m_enabledLayer; }
    bool isSending() const override;
    QSizeF getCellSize() const override { return m_cellSize; }
    QPointF getCellPosition(const QPoint& index) const override { return getScenePosFromIndex(index); }
    void recordGridIndex(ProjectorWidget* widget, const QPoint& index) override {
        setProjectorGridIndex(widget, index);
    }
    void showIdentificationMarkerOnProjector(ProjectorWidget* widget, const QString& text, bool selected) override;
    void setTestPatternColor(ProjectorWidget* widget, int colour) override;
    void showSelectedPointsColourChanged(ProjectorWidget* widget) override;
    PlyraModel* getApplicationModel() const override { return m_model; }

    bool getSpringMode() const { return m_springMode; }
    void setSpringMode(bool on);
    bool getOffsetLabels() const { return m_offsetLabels; }
    /// Also tells the widgets to lay themselves out again.
    void setOffsetLabels(bool on);
    /// Adding stays on only while the Blend layer is enabled in a manual-blend configuration.
    void setAddingEdgeBlend(bool on);

    QSizeF getGridCellSize() const { return m_cellSize; }
    /// The cell whose top-left corner is nearest; halves round upwards.
    QPoint getIndexFromScenePos(const QPointF& position) const override;
    QPointF getScenePosFromIndex(const QPoint& index) const;
    bool isIndexOccupied(const QPoint& index) const override { return m_occupied.count(index) != 0; }

    std::vector<ProjectorWidget*> getProjectorWidgets() const { return m_widgets; }
    /// The selected widgets in the order they were added.
    std::vector<ProjectorWidget*> selectedProjectorWidgets() const;
    /// The first widget of `uid`; false when there is none.
    bool getProjectorWidgetByUID(ProjectorWidget*& widget, const PlyraProjectorUID& uid) const;
    /// The application's projector selection holds more than one projector.
    bool multipleProjectorsSelected() const;
    /// Some projector of the application's projector selection has a widget with an edge blend.
    bool doSelectedProjectorWidgetsContainEdgeBlends() const;
    /// Opens the drop-off dialog of the selected edge blend, only while the Blend layer is
    /// enabled in manual blend with exactly one widget selected.
    void launchDropOff();
    bool canDeleteSelectedPoints();
    /// The selected points of the selected widgets, widget after widget.
    std::vector<Point<int, 2>> getSelectedPoints();
    /// The brightness-uniformity circle diameter a widget starts with.
    float getDefaultDiameter() const;
    void redrawSelectedPointsOnAllProjectors();
    void showSelectedPointsOnAllProjectors(bool show);
    void setInitialWarpResolutionOnAllProjectors(const Point<int, 2>& resolution);
    /// Hands the image (Base64 text of a PNG file) to the widget of `uid` and enables Warp;
    /// nothing when no widget has the UID or the image does not load.
    void setWarpBackImg(const PlyraProjectorUID& uid, const WarpBackgroundImage* image);
    /// Switches identification on (numbered markers on every projector, which shows the
    /// "Disabled" location meanwhile) or off (the configuration's location again). A failure
    /// of the background job shows the "Error" box once the job has ended.
    void toggleIdentifyProjectors();

Q_SIGNALS:
    void gridCellSizeChanged();
    void layerVisibilityChanged(ProjectorLayer layer, bool visible);
    void enabledLayerChanged(ProjectorLayer layer);
    void springModeChanged(bool on);
    void offsetLabelsChanged(bool on);
    void keystoneModeChanged(bool on);
    void addingEdgeBlendChanged(bool on);
    void addUndoCommand(QUndoCommand* command);
    void beginUndoMacro(QString undoText);
    void endUndoMacro();
    void resetUndoStack();
    void setActiveLayer(ProjectorLayer layer);
    void showSelectedPointsColourChanged();
    void projectorsLocationChanged();
    void identityMarkersChanged();
    void warpResolutionChanged();

public Q_SLOTS:
    /// Creates, wires and places the widget of `plyraCtrlSet`, which the scene then owns.
    ProjectorWidget* addProjectorWidget(PlyraControl::Set* plyraCtrlSet);
    /// Removes and deletes every widget of the projector; the undo history is reset.
    void removeProjectorWidget(PlyraProjectorUID projUID);
    void setLayerVisibility(ProjectorLayer layer, bool visible);
    void setEnabledLayer(ProjectorLayer layer) override;
    void exclusivelySelect(ProjectorWidget* pw);
    void selectAllProjectors();
    void updateSelectedPoints(ProjectorWidget* projector, bool redraw) override;
    void deleteSelectedPoints();
    void resetProjectorLayer();
    /// Deletes the selected edge blend of every selected widget.
    void removeEdgeBlend();
    /// One undo step that mirrors every selected widget top to bottom.
    void flipConfigurationVert();
    /// One undo step that mirrors every selected widget left to right.
    void flipConfigurationHoriz();
    /// Records the widget's cell; in planar blend the planar positions follow.
    /// Selects exactly the widgets of `projectorUID` and opens the projector's control dialog.
    void invokeProjectorControlDialog(PlyraProjectorUID projectorUID);
    void setProjectorGridIndex(ProjectorWidget* projector, QPoint newIndex);
    void updateGrid();
    /// The cells follow the largest widget, with margins of 25 and 60 view pixels.
    void updateGridCellSize() override;
    void buildOccupiedIndexSet() override;
    /// `updateGrid`, then `projectorsLocationChanged`.
    void updateGridAfterDrop() override;
    /// Numbers the widgets in reading order of their cells.
    void buildProjectorIdentityStrings();
    void updateAllCanvasBlends();

protected:
    /// Selects `location` for warp and blend on every projector; returns when all answered.
    /// Projectors that did not select it are named in the HalvaneException it then raises (rich
    /// text). Runs on a pool thread during the start of identification.
    virtual void selectMemoryEverywhere(const PlyraControl::MemoryLocation& location);

private:
    void flipConfiguration(bool vertical, bool horizontal);
    void updateSceneRect();
    void bringIntoView(ProjectorWidget* widget);

    PlyraModel* m_model;
    ProjectorLayer m_enabledLayer = ProjectorLayer::Warp;
    bool m_springMode = false;
    bool m_offsetLabels = false;
    bool m_keystoneMode = false;
    QSizeF m_cellSize{100, 100};
    CanvasView* m_view;
    std::vector<ProjectorWidget*> m_widgets;  // the scene's items own them
    std::set<QPoint, CellOrder> m_occupied;
    std::map<ProjectorWidget*, QPoint> m_cells;
    bool m_showSelectedPoints = true;
};
