/*
 * Holds one picture, which setImage replaces and reset empties, and draws it over a rectangle
 * fixed at construction, whatever the picture's own proportions.
 */
#include "PlyraMain/canvas/BackgroundImageLayer.h"

#include "PlyraControl/warp/IForwardMap.h"

#include <QPainter>

BackgroundImageLayer::BackgroundImageLayer(QGraphicsView*, IForwardMap* map, QGraphicsItem* parent)
    : ProjectorWidgetLayer(parent) {
    if (map) {
        // Read once, so later changes to the map's dimensions do not reach the layer. Without a
        // map both sizes stay 0.
        const Point<int, 2> dimensions = map->getScreenDimensions();
        m_width = dimensions[0];
        m_height = dimensions[1];
    }
}

BackgroundImageLayer::~BackgroundImageLayer() = default;

void BackgroundImageLayer::setImage(const QImage& image) {
    // A deep copy, so the picture stays valid even if the caller's image wraps a buffer that is
    // freed later.
    m_image = image.copy();
}

QRectF BackgroundImageLayer::boundingRect() const {
    return QRectF(0, 0, m_width, m_height);
}

void BackgroundImageLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!m_image.isNull())
        painter->drawImage(boundingRect(), m_image);
}

void BackgroundImageLayer::reset() {
    m_image = QImage();
}

void BackgroundImageLayer::handleFocusObject(IFocusObject*) {
    Q_EMIT setActiveLayer(ProjectorLayer::BackgroundImage);
    focusEditor();
}
