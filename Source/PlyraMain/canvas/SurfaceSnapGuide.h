#pragma once

#include "PlyraMain/Export.h"

#include <QGraphicsRectItem>

/// The marker of the cell a dragged projector widget would take: a light, half-transparent
/// rectangle with corners rounded by 2 units, behind its widget. Hidden except during a drag.
/// UI thread only.
class PLYRAMAIN_EXPORT SurfaceSnapGuide : public QGraphicsRectItem {
public:
    /// Corner radius in item units.
    static constexpr double kCornerRadius = 2.0;

    /// `parent` is the widget; the guide stacks behind it.
    explicit SurfaceSnapGuide(QGraphicsItem* parent);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
