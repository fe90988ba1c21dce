#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorLayer.h"
#include "PlyraMain/canvas/ProjectorWidgetLayer.h"
#include "Common/Point.h"

#include <cstdint>
#include <memory>
#include <vector>

class IFocusObject;
class Mask;
class MaskGraphic;
class MaskingImage;
class QGraphicsView;

/// The layer of a projector widget that shows one mask of the set (mask, blend mask, mapper mask
/// or screen mask) as a blue overlay over the part of the raster the mask hides, at a fifth of
/// the raster's resolution each way, and hosts the mask's editor. The picture is made again
/// whenever the editor reports moved points (not during a drag) and on `updateMask`.
///
/// Thread rule: UI thread only; its editor takes the locks for every change of the mask.
class PLYRAMAIN_EXPORT MaskLayer : public ProjectorWidgetLayer {
    Q_OBJECT
public:
    /// `view` and `mask` are borrowed and outlive the layer; `layer` is the value it stands for
    /// (Mask, BlendMask, MapperMask or ScreenMask); `parent` is the projector widget.
    MaskLayer(QGraphicsView* view, Mask* mask, ProjectorLayer layer, QGraphicsItem* parent);
    ~MaskLayer() override;

    MaskGraphic* getEditor() const { return m_editor.get(); }
    Mask* getMask() const { return m_mask; }
    ProjectorLayer layerValue() const { return m_layer; }
    /// The overlay: image width x image height pixels of 4 bytes (blue, green, red, alpha; not
    /// premultiplied).
    const std::vector<std::uint8_t>& getPixels() const { return m_pixels; }
    int getImageWidth() const { return m_imageWidth; }
    int getImageHeight() const { return m_imageHeight; }
    /// Every pixel of the overlay has alpha 0 (the mask hides nothing): the paint draws nothing.
    bool isOverlayTransparent() const { return m_transparent; }

    /// Mirrors the mask's points (the projector widget's flip).
    void mirrorPoints(bool vertical, bool horizontal);

    // ProjectorWidgetLayer
    std::vector<Point<float, 2>> getSelectedPoints() override;
    void focusEditor() override;

    /// The mask's raster.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    /// The mask changed outside the editor: the editor reads it again, then the picture.
    void updateMask();
    void updateImageData();
    /// One "Invert Mask" step.
    void invertMask();
    /// One "Reset Mask" step; nothing when the mask is at its default.
    void reset() override;
    void addPointAtRightClickMousePos() override;
    void deleteSelectedPoints() override;
    /// Asks for this layer to be enabled, then gives the editor the focus.
    void handleFocusObject(IFocusObject* object) override;

private:
    /// Writes the overlay's pixels from the mask.
    void fillImageData();

    Mask* m_mask;  // borrowed
    ProjectorLayer m_layer;
    std::unique_ptr<MaskGraphic> m_editor;  // a child item
    std::unique_ptr<MaskingImage> m_maskingImage;
    int m_imageWidth;
    int m_imageHeight;
    std::vector<std::uint8_t> m_pixels;
    bool m_transparent = false;  // follows m_pixels: set wherever they are written
};
