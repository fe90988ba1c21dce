#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorWidgetLayer.h"

#include <QImage>

class IForwardMap;
class QGraphicsView;

/// The picture behind a projector's warp (a photo of the screen, say), stretched over the
/// warp's source area, which is taken from the warp when the layer is made. UI thread only.
class PLYRAMAIN_EXPORT BackgroundImageLayer : public ProjectorWidgetLayer {
    Q_OBJECT
public:
    /// `parent` is the projector widget; the map is read here only; the view is not used.
    BackgroundImageLayer(QGraphicsView* view, IForwardMap* map, QGraphicsItem* parent);
    ~BackgroundImageLayer() override;

    /// Keeps a copy; the widget repaints.
    void setImage(const QImage& image);
    /// The picture shown; null without one.
    const QImage& image() const { return m_image; }

    /// (0, 0, width, height) of the warp's source area, with or without a picture.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    /// Drops the picture.
    void reset() override;
    /// Asks for the background layer to be the active one.
    void handleFocusObject(IFocusObject* object) override;

private:
    QImage m_image;
    int m_width = 0;
    int m_height = 0;
};
