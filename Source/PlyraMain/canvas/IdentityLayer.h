#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorWidgetLayer.h"

#include <QString>

class QGraphicsView;

/// The identity marker of a projector drawn on its widget while identification is on: the box
/// and the block letters the projector itself shows, laid out for the widget's content. The
/// text set by the widget is taken over only when the layer's enabled state changes. No editor
/// and no undo signals. UI thread only.
class PLYRAMAIN_EXPORT IdentityLayer : public ProjectorWidgetLayer {
    Q_OBJECT
public:
    /// `parent` is the projector widget; the view is borrowed.
    IdentityLayer(QGraphicsView* view, QGraphicsItem* parent);
    ~IdentityLayer() override;

    /// Stored; shown from the next change of the enabled state.
    void setIdentityString(const QString& text);
    /// The text shown: empty while the layer is disabled.
    QString getShownText() const { return m_shownText; }

    /// The widget's content bounds while enabled on a projector widget; empty otherwise.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    /// Nothing: the marker has nothing to focus.
    void handleFocusObject(IFocusObject* object) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    QGraphicsView* m_view;  // borrowed
    QString m_identityText;
    QString m_shownText;
};
