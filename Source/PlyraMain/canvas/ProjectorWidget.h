#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/IEditorHost.h"
#include "PlyraMain/canvas/ProjectorLayer.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include "PlyraUILogic/IProjectorWidget.h"
#include "Common/Point.h"
#include "Devices/Values.h"

#include <QGraphicsObject>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUndoCommand>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BackgroundImageLayer;
class BlendLayer;
class BrightnessSlider;
class BULayer;
class EdgeBlendGraphic;
class ICanvasHost;
class IdentityLayer;
class ProjectorWidgetLayer;
class QAction;
class QGraphicsView;
class LineSegmentsRelay;
class MaskLayer;
class PastedLayerContext;
class ProjectorContextMenu;
class SurfaceSnapGuide;
class WarpGraphic;
class WarpLayer;
class WarpResolutionDialog;

namespace PlyraControl {
class Set;
}

/// The canvas item of one projector: its white raster in a grey frame, a title bar with the
/// projector's name and the grid-size or global-intensity button, and the layers that show and
/// edit the set's data, stacked in a fixed order; the enabled layer takes the input. One unit of
/// the item is one pixel of the projector's raster; frame, title bar, fonts and icons keep their
/// size on screen at every zoom. The layers' undo requests leave through the widget's signals.
/// UI thread only; the evaluated warp lines reach the warp editor through a relay the widget
/// detaches when it goes (LineSegmentsRelay).
class PLYRAMAIN_EXPORT ProjectorWidget : public QGraphicsObject, public IProjectorWidget, public IEditorHost {
    Q_OBJECT
public:
    /// The colour of selected points until one is set.
    static constexpr int kDefaultTestPatternColour = 6;

    /// `view`, `scene` and `set` are borrowed and outlive the widget; `scene` is the canvas
    /// scene the caller adds the widget to.
    ProjectorWidget(const QGraphicsView* view, ICanvasHost* scene, PlyraControl::Set* set,
                    QGraphicsItem* parent = nullptr);
    ~ProjectorWidget() override;

    /// Rebuilds the layers over the set's current data; the undo history is reset first.
    void initializeLayers();

    QPoint getIndex() const { return m_gridIndex; }
    /// Takes the cell `index` of the canvas grid and moves there.
    void setIndex(int column, int row);
    const PlyraProjectorUID* getUID() const { return &m_uid; }
    std::wstring getProjectorName() const;
    PlyraControl::Set* getSet() const { return m_set; }

    /// The raster united with the bounds of the editors' data.
    QRectF getContentBounds() const { return m_contentBounds; }
    /// The content bounds grown by 15 screen pixels on each side: the frame.
    QRectF getRubberBandRect() const override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /// The enabled layer's selected points, truncated to whole pixels.
    std::vector<Point<int, 2>> getSelectedPoints();
    bool canDeleteSelectedPointsFromLayer();
    void deleteSelectedPointsFromLayer();
    /// Resets the enabled layer (never the screen mask).
    void applyResetToLayer();

    /// The blend layer's selected edge-blend editor; null when none is selected.
    EdgeBlendGraphic* getSelectedEdgeBlend() const;
    /// Deletes the selected edge blend.
    void removeEdgeBlend();
    /// Opens the drop-off dialog of the selected edge blend.
    void launchDropOff();
    /// The blend layer holds an edge blend.
    bool hasEdgeBlend() const;
    /// The blend mode is manual blend.
    bool isManualBlending() const;

    /// The circle diameter (percent of the raster height) and the boundary mode of the
    /// brightness-uniformity editing. They live in the set's brightness-uniformity map, which
    /// is also what the brightness layer reads and writes them through.
    double getBUDiameter() const;
    static double getBUDiameterDefault();
    void setBUDiameter(double diameter);
    bool getBUMode() const;
    void setBUMode(bool boundaryMode);

    int getTestPatternColour() const { return m_testPatternColour; }
    /// Also asks the canvas to push the colour to the projector.
    void setTestPatternColour(int colour);
    bool getTestPatternEnabled() const { return m_testPatternEnabled; }
    void setTestPatternEnabled(bool enabled);

    void setWarpBackImg(const QImage& image);
    void setIdentityString(const QString& text);
    /// Gives a new warp its grid: (columns, rows).
    void setInitialWarpResolution(const Point<int, 2>& resolution);
    /// The warp layer's editor; null while there is none.
    WarpGraphic* getWarpGraphic() const;
    /// The warp editor's control points; 0 without an editor.
    int getNumControlPoints() const;

    /// Only while the Brightness Uniformity layer is enabled.
    void showGlobalIntensityDialogAtPoint(QPoint screenPoint);
    /// Only while the Warp layer is enabled and the canvas is not in keystone mode.
    void showWarpResolutionDialogAtPoint(QPoint screenPoint);
    /// The icon of the tool button last drawn, on the screen.
    QRect toolBarHotSpotRectInScreenCoordinates() const;
    /// Hands evaluated lines to the warp editor; safe to keep and call after the widget is gone.
    std::function<void(WarpLineSegmentList)> getLineSegmentsCallback() const;
    /// 1 divided by the view's horizontal scale; 1 without a view.
    double getUnscaleFactor() const;

    /// Applies the confirmed paste to the canvas's enabled layer of `set` through the
    /// application model; answers the applier's result (true without a change for a layer that
    /// has no applier, false without a model).
    bool applyToLayerFromPasteContext(PlyraControl::Set* set, const PastedLayerContext& context);

    /// The layer stored under `layer`; null when the widget holds none.
    ProjectorWidgetLayer* getLayer(ProjectorLayer layer) const;
    /// The name as the title bar last drew it (empty when only the icon was drawn) and where.
    QString getDrawnName() const { return m_drawnName; }
    QRectF getNameTextRect() const { return m_nameTextRect; }
    /// The text of the tool button as last drawn ("3x3", "100.0%"); empty when none was drawn.
    QString getDrawnToolText() const { return m_drawnToolText; }
    /// The title-bar buttons as the last paint laid them out; empty when not drawn.
    QRectF getNameButtonRect() const { return m_nameButton; }
    QRectF getGridSizeButtonRect() const { return m_gridSizeButton; }
    QRectF getGlobalIntensityButtonRect() const { return m_globalIntensityButton; }

    // IProjectorWidget
    void setGlobalBrightness(double value) override;
    void flipConfiguration(bool vertical, bool horizontal, bool includeBlend) override;

    // IEditorHost
    QObject* hostObject() override { return this; }
    ICanvasScene* canvasScene() const override;
    bool canvasEditsScreenMask() const override;

    /// Selects the widget alone unless it is selected, gives the enabled layer the right-click
    /// positions and pops the context menu up at `screenPosition` without waiting; the menu
    /// deletes itself when it closes. Null on a scene that is not the canvas scene.
    ProjectorContextMenu* openContextMenu(QPointF itemPosition, QPoint screenPosition);

    /// The display name of a layer ("Warp", "Blend", ...); empty for any other value.
    static QString layerDisplayName(ProjectorLayer layer);

Q_SIGNALS:
    void sendToProj(int flags);
    void projectorGotSelected(PlyraProjectorUID uid, bool selected);
    void invokeProjectorControlDialog(PlyraProjectorUID projectorUID);
    void addUndoCommand(QUndoCommand* command);
    void beginUndoMacro(QString undoText);
    void endUndoMacro();
    void resetUndoStack();
    void setActiveLayer(ProjectorLayer layer);
    void focusProjector(ProjectorWidget* projector);
    void allBlendsNeedUpdating();
    void requestWarpEval();
    void needDefaultTestPatternColour(PlyraProjectorUID projectorUID);

public Q_SLOTS:
    void setLayerVisibility(ProjectorLayer layer, bool visible);
    void setEnabledLayer(ProjectorLayer layer);
    void showWarpResolutionDialogAtRightClick();
    void showGlobalIntensityDialogAtRightClick();
    void showProjectorControlDialog();
    void updateCellSize();
    void sendWarpToSelectedProj();
    void sendBlendToSelectedProj();
    void updateSelectedPoints(bool redraw);
    void updateSelectedPoints() override { updateSelectedPoints(false); }
    void updateSize() override;
    void updateBlend();
    void updateMask() override;
    void updateBlendMask();
    void updateMapperMask();
    void updateScreenMask();
    void updateBU();
    void updateWarp();
    void updateGlobalBrightness();
    void handleBrightnessSliderClosed();
    void updateAllBlends();
    /// The action's place in its group picks the colour (1 Blue ... 7 White).
    void setSelPtsColor(QAction* action);
    void focusObject(IFocusObject* object) override;
    void handleSetActiveLayer(ProjectorLayer layer);
    void clearToolTip();
    /// Copies the enabled layer's data to the clipboard (not with several projectors selected,
    /// nor a blend that is not a manual one).
    void copyCurrentLayer();
    /// Replaces a layer with the clipboard's, after the user confirmed it; cannot be undone.
    void pasteCopiedLayer();
    void resetBUButtons();

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    /// With the left button held, drags every selected widget; a target cell that is taken keeps
    /// all of them in theirs.
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    /// Every dragged widget takes the cell its guide shows; the right button opens the context
    /// menu once no button is held, unless the canvas identifies projectors.
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    struct TitleColours;
    struct ToolButton;

    /// The mask, blend-mask, mapper-mask and screen-mask layers, in this order.
    void initializeMaskLayers();
    void calculateContentBounds();
    void initializeBlendLayer();
    void initializeWarpLayer();
    void initializeBULayer();
    void preDrag();
    /// False when the cell under the widget is taken (the widget is then reverted).
    bool dragStep();
    void revertDrag();
    void endDrag();
    std::vector<ProjectorWidget*> selectedWidgets() const;
    QPointF centredPosition(const QPoint& index) const;
    void moveToCell();
    void updateProjectorIdentityMarker();
    void ensureTestPatternColour();
    ProjectorLayer enabledLayer() const;
    bool isKeystoneMode() const;
    bool isOfflineProjector() const;
    /// Where the context menu last opened on the enabled layer, on the screen; none without it.
    std::optional<QPoint> rightClickScreenPoint() const;
    /// Whether more than one projector widget of the scene is selected.
    bool severalProjectorsSelected() const;

    const QGraphicsView* m_view;  // borrowed
    ICanvasHost* m_scene;         // borrowed
    PlyraControl::Set* m_set;     // borrowed
    PlyraProjectorUID m_uid;
    QPoint m_gridIndex;
    QPoint m_pendingGridIndex;
    bool m_dragging = false;
    bool m_gridUpdateGuard = false;                 // set while the canvas updates its grid after a drop
    QPointF m_dragStart;                            // scene position of the snap guide when the drag began
    std::unique_ptr<SurfaceSnapGuide> m_snapGuide;  // child item; hidden except while dragging
    std::shared_ptr<LineSegmentsRelay> m_lineSegments;
    std::map<ProjectorLayer, ProjectorWidgetLayer*> m_layers;  // owned by the members below
    std::unique_ptr<MaskLayer> m_maskLayer;
    std::unique_ptr<MaskLayer> m_blendMaskLayer;
    std::unique_ptr<MaskLayer> m_mapperMaskLayer;
    std::unique_ptr<MaskLayer> m_screenMaskLayer;
    std::unique_ptr<BlendLayer> m_blendLayer;
    std::unique_ptr<WarpLayer> m_warpLayer;
    std::unique_ptr<BULayer> m_buLayer;
    std::unique_ptr<BackgroundImageLayer> m_backgroundImageLayer;
    std::unique_ptr<IdentityLayer> m_identityLayer;
    ProjectorLayer m_enabledLayer = ProjectorLayer::Warp;
    int m_testPatternColour = kDefaultTestPatternColour;
    bool m_needsDefaultColour = true;
    bool m_brightnessActive = false;
    bool m_warpActive = true;
    bool m_testPatternEnabled = false;
    bool m_hoverGridSize = false;
    bool m_hoverGlobalIntensity = false;
    bool m_hoverName = false;
    float m_intensityAtPopUp = 0.0f;
    std::unique_ptr<BrightnessSlider> m_brightnessSlider;
    std::unique_ptr<WarpResolutionDialog> m_warpResolutionDialog;
    QRectF m_projectorRect;
    QRectF m_contentBounds;
    QRectF m_announcedBounds;  // the bounding rectangle at the last updateSize
    QRectF m_nameTextRect;
    QString m_drawnName;
    QString m_drawnToolText;
    QRectF m_gridSizeButton;
    QRectF m_nameButton;
    QRectF m_globalIntensityButton;
    QRectF m_hotSpot;
};
