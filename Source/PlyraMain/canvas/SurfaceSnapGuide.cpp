/*
 * Draws a borderless rounded rectangle behind its parent, with the brush and pen set in the
 * constructor; it starts hidden and stays so until it is shown.
 */
#include "PlyraMain/canvas/SurfaceSnapGuide.h"

#include <QBrush>
#include <QColor>
#include <QPainter>

SurfaceSnapGuide::SurfaceSnapGuide(QGraphicsItem* parent) : QGraphicsRectItem(parent) {
    setFlag(ItemStacksBehindParent);
    setBrush(QBrush(QColor(238, 238, 238, 128), Qt::SolidPattern));
    setPen(Qt::NoPen);
    hide();
}

void SurfaceSnapGuide::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // save() and restore() keep the pen, brush and render hint from reaching whatever is painted
    // next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(pen());
    painter->setBrush(brush());
    painter->drawRoundedRect(rect(), kCornerRadius, kCornerRadius);
    painter->restore();
}
