#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorLayer.h"
#include "Common/Point.h"

#include <QGraphicsObject>
#include <QPointF>
#include <QString>
#include <QUndoCommand>

#include <vector>

class IFocusObject;
class ProjectorGraphic;

/// The common base of a projector widget's layers: one way for the widget to reach the editor
/// of the enabled layer (reset, add a point where the context menu opened, delete the selected
/// points, report them, take the keyboard focus), and the undo signals through which every edit
/// of the layer's editor reaches the main window's undo stack. UI thread only.
class PLYRAMAIN_EXPORT ProjectorWidgetLayer : public QGraphicsObject {
    Q_OBJECT
public:
    /// Both right-click positions zero; only the left mouse button is accepted.
    explicit ProjectorWidgetLayer(QGraphicsItem* parent = nullptr);
    ~ProjectorWidgetLayer() override;

    /// The selected points of the layer's editor; none here.
    virtual std::vector<Point<float, 2>> getSelectedPoints();
    /// Gives the layer's editor the keyboard focus; nothing here.
    virtual void focusEditor();

    /// Where the widget last opened its context menu on this layer: in the layer's coordinates
    /// and on the screen. The widget writes them just before it shows the menu.
    void setRightClickPositions(const QPointF& itemPosition, const QPointF& screenPosition);
    QPointF rightClickPosition() const { return m_rightClickPos; }
    QPointF rightClickScreenPosition() const { return m_rightClickScreenPos; }

    /// Nothing: a layer without an image of its own takes no room.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    /// Restores the layer's data to its default; nothing here.
    virtual void reset();
    /// Adds a point in the editor at the right-click position; nothing here.
    virtual void addPointAtRightClickMousePos();
    /// Whether the editor's selection can be deleted; true here.
    virtual bool canDeleteSelectedPoints();
    virtual void deleteSelectedPoints();
    /// An undo command brings an object of this layer into focus: every layer says how.
    virtual void handleFocusObject(IFocusObject* object) = 0;

Q_SIGNALS:
    void addUndoCommand(QUndoCommand* command);
    void beginUndoMacro(QString undoText);
    void endUndoMacro();
    void resetUndoStack();
    void setActiveLayer(ProjectorLayer layer);

protected:
    /// Passes the editor's three undo signals on as this layer's own.
    void relayUndoSignals(ProjectorGraphic* editor);

private:
    QPointF m_rightClickPos;
    QPointF m_rightClickScreenPos;
};
