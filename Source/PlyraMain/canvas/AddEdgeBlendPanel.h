#pragma once

#include "PlyraMain/Export.h"

#include <QCursor>
#include <QGraphicsObject>
#include <QPointF>
#include <QRectF>

class Blend;
class QGraphicsView;

/// The transparent overlay of a blend layer while the canvas adds edge blends: under the
/// pointer it previews the quarter of the blend next to the nearest edge, where a new edge
/// blend would lie, and a left click creates that edge blend in the blend. Coordinates are the
/// blend's pixels. UI thread only.
class PLYRAMAIN_EXPORT AddEdgeBlendPanel : public QGraphicsObject {
    Q_OBJECT
public:
    /// `blend` and `view` are borrowed; the size is the blend's resolution at construction.
    AddEdgeBlendPanel(Blend* blend, QGraphicsView* view, QGraphicsItem* parent);
    ~AddEdgeBlendPanel() override;

    /// Forgets the pointer: nothing is previewed until the next hover move.
    void resetHoverPosition();
    /// Where the pointer was last seen over the panel; (-1, -1) when it is not over it.
    QPointF hoverPosition() const { return m_hoverPosition; }
    /// The preview rectangle for a pointer at `pos`; empty outside the blend.
    QRectF previewRect(QPointF pos) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    /// An edge blend was added to the blend by a click.
    void edgeBlendAdded();

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QGraphicsView* m_view;  // borrowed
    QPointF m_hoverPosition{-1.0, -1.0};
    int m_width;
    int m_height;
    Blend* m_blend;  // borrowed; owns the edge blends the panel adds
    QCursor m_cursor;
};
