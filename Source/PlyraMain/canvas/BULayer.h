#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorWidgetLayer.h"
#include "Common/Point.h"

#include <QPoint>

#include <cstdint>
#include <memory>
#include <vector>

class BrightnessGrid;
class BrightnessUniformity;
class IFocusObject;
class QGraphicsView;

/// The layer of a projector widget that shows the projector's brightness-uniformity map as a
/// blue wash over the raster, the more opaque the lower the intensity, computed at a fifth of
/// the raster each way and stretched; it holds the map's point editor, which follows the
/// layer's enabled state. UI thread only; the editor changes the map under the set's lock.
class PLYRAMAIN_EXPORT BULayer : public ProjectorWidgetLayer {
    Q_OBJECT
public:
    /// `view` and `map` are borrowed and outlive the layer; `parent` is the projector widget
    /// (the editor's target).
    BULayer(const QGraphicsView* view, BrightnessUniformity* map, QGraphicsItem* parent);
    ~BULayer() override;

    BrightnessGrid* getGrid() const { return m_grid.get(); }
    /// The wash: image width x image height pixels of 4 bytes (blue, green, red, alpha).
    const std::vector<std::uint8_t>& getImageData() const { return m_image; }
    int getImageWidth() const { return m_width; }
    int getImageHeight() const { return m_height; }
    /// Every pixel of the wash has alpha 0 (full intensity everywhere): the paint draws nothing.
    bool isWashTransparent() const { return m_transparent; }

    /// The first flag mirrors y, the second x.
    void mirrorPoints(bool first, bool second);
    /// The widget's cell on the canvas.
    void setSnapIndex(QPoint index);

    // ProjectorWidgetLayer
    std::vector<Point<float, 2>> getSelectedPoints() override;
    void focusEditor() override;

    /// (0, 0) to the map's resolution.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    /// The brightness-uniformity buttons of the main window are to return to their defaults.
    void resetBUButtons();

public Q_SLOTS:
    void addPointAtRightClickMousePos() override;
    void deleteSelectedPoints() override;
    void removePolygonSegments();
    /// Recomputes the wash from the map; paints nothing by itself.
    void updateImageData();
    /// The map changed outside the editor: no point stays selected, the wash follows.
    void updateBU();
    /// The default map, as one undo step.
    void reset() override;
    void editBrightness();
    void handleFocusObject(IFocusObject* object) override;
    bool isBUBoundaryMode() const;
    bool isSegmentSelected() const;
    double getBUCircleDiameter() const;
    static double getBUCircleDiameterDefault();
    /// Both setters only store the value: no new wash, no repaint.
    void setBUBoundaryMode(bool value);
    void setBUCircleDiameter(double diameter);
    void createPolylineFromSelected();
    void createPolygonFromSelected();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    BrightnessUniformity* m_map;  // borrowed; the set owns it
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_image;
    bool m_transparent = false;              // follows m_image: set wherever it is written
    std::unique_ptr<BrightnessGrid> m_grid;  // child item
};
