#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorWidgetLayer.h"
#include "Common/Point.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AddEdgeBlendPanel;
class Blend;
class BlendRenderer;
class BlendStateManager;
class DropOffDialog;
class EdgeBlendGraphic;
class HVLTimer;
class IFocusObject;
class ProjectorWidget;
class QGraphicsView;
class QThread;

/// The layer of a projector widget that shows the projector's blend as a tinted picture at a
/// tenth of the blend's resolution, rendered on a thread of its own whenever the blend state
/// manager has recalculated the blends, and that holds one edge-blend editor per edge blend
/// while the blend mode is manual blend, the add-edge-blend overlay and the drop-off dialog of
/// the selected edge blend. A change while a render runs, or while the layer is hidden, only
/// marks the picture stale (a grey veil shows); a new one is asked for when the render ends or
/// the layer is shown. An edit that asks for a picture is painted with it (repaintWithNextPicture).
/// A picture byte for byte the one shown repaints nothing; a veil painted while a render ran
/// goes with a repaint at the render's end.
///
/// Thread rule: UI thread only. The renderer reads the blend on its thread under the
/// configuration's blend lock; the layer takes that lock for every change it makes to the list
/// of edge blends (add, remove, flip). It waits for a render in progress before an edge blend
/// goes and before it goes itself, and never does so while it holds the blend lock.
class PLYRAMAIN_EXPORT BlendLayer : public ProjectorWidgetLayer {
    Q_OBJECT
public:
    /// `view` and `blend` are borrowed and outlive the layer; `manager` may be null (then no
    /// picture is ever rendered); `parent` is the projector widget.
    BlendLayer(QGraphicsView* view, Blend* blend, std::shared_ptr<BlendStateManager> manager, QGraphicsItem* parent);
    ~BlendLayer() override;

    /// The first editor whose edge blend is selected; null when none is.
    EdgeBlendGraphic* getSelectedEdgeBlendGraphic() const;
    /// Selects alone the first editor whose band contains `pos`; nothing changes when none does.
    Q_INVOKABLE void selectEdgeBlendAt(QPointF pos);
    /// Mirrors the edge blends (vertical: top to bottom; horizontal: left to right).
    void flipConfiguration(bool vertical, bool horizontal);

    /// One editor per edge blend, in the order they were made.
    const std::vector<EdgeBlendGraphic*>& getEdgeBlendGraphics() const { return m_editors; }
    bool hasEdgeBlend() const { return !m_editors.empty(); }
    /// The blend mode is manual blend.
    bool isManualBlending() const;
    AddEdgeBlendPanel* getAddEdgeBlendPanel() const { return m_addPanel; }
    /// Null until the drop-off curve was first opened.
    DropOffDialog* getDropOffDialog() const;
    BlendRenderer* getRenderer() const { return m_renderer.get(); }

    /// The picture painted: image width x image height pixels of 4 bytes (blue, green, red,
    /// alpha).
    const std::vector<std::uint8_t>& getDisplayBuffer() const { return m_displayBuffer; }
    int getImageWidth() const { return m_imageWidth; }
    int getImageHeight() const { return m_imageHeight; }
    /// The picture no longer matches the blend; a new one is wanted.
    bool isImageStale() const { return m_imageStale; }
    /// A recalculation waits for the layer to be shown.
    bool isLatentUpdatePending() const { return m_latentUpdatePending; }

    /// How long a repaint waits for the picture an edit asked for, on the toolkit's time source.
    static constexpr int kPictureWaitMs = 16;
    /// Repaints the layer and its editors when the next picture comes, or kPictureWaitMs after
    /// the first such request when none has come by then: an edit repaints the projector once,
    /// with its picture, and an edit no picture follows is still shown. At once while the layer
    /// is hidden or has no manager (no picture comes then).
    void repaintWithNextPicture();
    /// A repaint waits for a picture.
    bool isRepaintWaiting() const { return m_repaintWaiting; }

    // ProjectorWidgetLayer
    std::vector<Point<float, 2>> getSelectedPoints() override;
    void focusEditor() override;

    /// The blend's raster, with the editors' bounds in manual blend; empty without a blend.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void newImageNeeded();
    /// `uid` is the projector widget's UID as text.
    void edgeBlendCountChanged(std::wstring uid, unsigned newCount);

public Q_SLOTS:
    void receiveRenderedImage();
    /// Editors follow the blend's edge blends, shown only in manual blend; then a new picture.
    void updateBlend();
    /// The add-edge-blend overlay made an edge blend: the add mode ends, the projector is
    /// selected alone and the new editor takes the keyboard focus.
    void newEdgeBlendGraphic();
    void syncEdgeBlendGraphics();
    /// Selects `ebg` alone; null deselects all.
    void selectEdgeBlend(EdgeBlendGraphic* ebg);
    void removeSelectedEdgeBlend();
    /// Opens the drop-off dialog of the selected edge blend.
    void changeDropOffCurve();
    void addPointAtRightClickMousePos() override;
    /// Makes a new edge blend along the edge nearest to where the context menu opened.
    void addEdgeBlendAtRightClickMousePos();
    void deleteSelectedPoints() override;
    void setAddEdgeBlendPanelVisible(bool val);
    void handleFocusObject(IFocusObject* object) override;
    void newBlendValues();
    /// The blend mask changed: a recalculation now, or when the layer is shown.
    void latentBlendUpdate();
    /// The projector widget made the layer visible.
    void showEvent();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private Q_SLOTS:
    void renderEnded();

private:
    void askForNewImage();
    void showEditorsForMode();
    void selectAlone(const EdgeBlendGraphic* editor);
    void setDirty();
    /// The repaint that waits for a picture, if any, is made now.
    void repaintWaiting();
    /// Repaints the whole layer for its picture.
    void repaintPicture();

    Blend* m_blend;  // borrowed
    QGraphicsView* m_view;
    ProjectorWidget* m_projectorWidget;  // the parent; null when it is no projector widget
    std::shared_ptr<BlendStateManager> m_manager;
    int m_imageWidth;
    int m_imageHeight;
    std::vector<std::uint8_t> m_displayBuffer;  // written on the UI thread only
    std::vector<std::uint8_t> m_renderBuffer;   // written by the renderer
    std::unique_ptr<QThread> m_renderThread;
    std::unique_ptr<BlendRenderer> m_renderer;  // lives on m_renderThread
    std::vector<EdgeBlendGraphic*> m_editors;   // owned child items
    AddEdgeBlendPanel* m_addPanel = nullptr;    // owned child item
    QPointer<DropOffDialog> m_dropOffDialog;    // owned; its parent is the view
    QMetaObject::Connection m_newImageConnection;
    bool m_imageStale = false;
    bool m_repaintWaiting = false;
    bool m_veilMayShow = false;         // a paint drew the veil, and no whole repaint was asked for since
    HVLTimer* m_pictureWait = nullptr;  // owned child
    bool m_latentUpdatePending = false;
};
