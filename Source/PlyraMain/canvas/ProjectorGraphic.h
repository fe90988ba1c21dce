#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/CanvasGuard.h"
#include "PlyraUILogic/IProjectorGraphic.h"
#include "Common/Point.h"

#include <QCursor>
#include <QFont>
#include <QGraphicsObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUndoCommand>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class IEditorHost;
class ProjectorWidgetLayer;
class QGraphicsView;

/// Where and how a point label is drawn.
struct PointLabelAttributes {
    QString text;  // empty when the view is zoomed out too far for labels
    QFont font;
    QRectF rect;           // where the text is drawn
    QRectF highlightRect;  // around a bold label; empty otherwise
};

/// The common base of the point editors that sit on a projector's layers: the bounds the item's
/// extent comes from, the rubber band, the "Undo Movement" macro around a drag, the add-point
/// cursor while Alt is held, sizes that stay constant on screen, point labels, and the signals
/// through which every edit reaches the undo stack. UI thread only.
class PLYRAMAIN_EXPORT ProjectorGraphic : public QGraphicsObject, public IProjectorGraphic {
    Q_OBJECT
public:
    /// `view` gives the scale (may be null); `widget` is the projector widget holding the editor
    /// (may be null); `parent` is the layer or other item the editor is drawn on. With both a
    /// view and a widget the add-point cursor is the new-point picture and the editor's signals
    /// reach the widget.
    ProjectorGraphic(const QGraphicsView* view, IEditorHost* widget, QGraphicsItem* parent);
    ~ProjectorGraphic() override;

    virtual bool canDeleteSelectedControlPoints();
    virtual void deleteSelectedControlPoints();
    virtual std::vector<Point<float, 2>> getSelectedPoints();
    virtual bool canAddFreeFormPoint();
    virtual bool canDeleteGridPoint();

    /// The widget's canvas scene; null without a widget or while the widget lies on no scene.
    ICanvasScene* getCanvasScene() override;

    /// The rectangle from the smallest to the largest point that `growBounds` saw.
    QRectF calculatedBounds() const;
    /// The bounding rectangle the editor has with the calculated bounds `bounds`.
    QRectF boundingRectFor(const QRectF& bounds) const;
    /// Text, font and place of the label of the point at `position`: `offset` screen pixels
    /// right of and below it, or left of and above it where it would pass `limit` (the far
    /// corner of the editor's area); bold labels are larger and get a highlight rectangle.
    PointLabelAttributes getPointLabelAttributes(const QString& text, const QPointF& position, const QPointF& limit,
                                                 double offset, bool bold) const;

    QRectF boundingRect() const override;
    /// The bounds while enabled, nothing while disabled: a disabled editor never takes the mouse.
    QPainterPath shape() const override;
    /// Draws the rubber band; editors call it after their own content.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void ctrlPtsSelectionChanged();
    void ctrlPtsMoved();
    void maskChanged();
    void addUndoCommand(QUndoCommand* command);
    void beginUndoMacro(QString undoText);
    void endUndoMacro();
    /// An undo command asks for this editor to be brought into focus; the layer handles it.
    void focusObject(IFocusObject* object) override;
    void clearToolTip();

protected:
    /// Does nothing here; editors select the points inside the band (not normalised: a band
    /// dragged up or left has a negative width or height).
    virtual void rubberBandSelectionChanged(const QRectF& band);

    /// 1 divided by the view's horizontal scale; 1 without a view. Sizes multiplied by it stay
    /// the same on screen.
    double getUnscaleFactor() const;
    void growBounds(const QPointF& point);
    /// Puts both corners of the bounds at `point`; editors start their bounds here.
    void resetBounds(const QPointF& point);

    static bool areEqualWithinTolerance(double a, double b, double tolerance);
    /// Whether (x, y) lies within 1e-7 of a corner of (0, 0) to (width, height).
    static bool isCornerPoint(double x, double y, double width, double height);
    /// The first pair of `pairs` whose UID is `uid`; null when there is none.
    template <class Pairs>
    static const typename Pairs::value_type* getPairWithMatchingUID(const Pairs& pairs, const std::wstring& uid) {
        for (const auto& pair : pairs)
            if (pair.first == uid)
                return &pair;
        return nullptr;
    }

    bool hasMovedSincePress(const QGraphicsSceneMouseEvent* event) const;
    QPointF mouseDelta(const QGraphicsSceneMouseEvent* event) const;
    QPointF pressPosition() const { return m_pressPos; }
    QRectF rubberBandRect() const { return m_rubberBandRect; }
    void startRubberBanding() { m_rubberBanding = true; }
    bool isRubberBanding() const { return m_rubberBanding; }
    void enableAddPointCursor(bool enabled) { m_addPointCursorEnabled = enabled; }
    /// With Alt held, the add-point cursor where a point may be added (never while the canvas
    /// edits the screen mask); without Alt, the arrow.
    void updateCursor(Qt::KeyboardModifiers modifiers);
    /// Opens the "Undo Movement" macro once (true) or closes it when it is open (false).
    void setMouseMoveUndoMacro(bool open);
    bool isUndoMacroOpen() const { return m_undoMacroOpen; }

    /// Runs `body` under the canvas's error guard; a failure also closes an open drag macro.
    /// Answers whether the body ran to its end.
    template <typename Body>
    bool runGuarded(Body&& body);

    IEditorHost* widget() const { return m_widget; }
    ProjectorWidgetLayer* layer() const { return m_layer; }
    const QGraphicsView* view() const { return m_view; }

    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    /// Alt pressed or released anywhere in the application updates the cursor; the event goes on.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeMacroAfterFailure();

    IEditorHost* m_widget;          // borrowed; outlives the editor
    ProjectorWidgetLayer* m_layer;  // the parent when it is a layer
    const QGraphicsView* m_view;    // borrowed
    // The subclasses reset them before use; zero until then.
    Point<double, 2> m_boundsMax{0.0, 0.0};
    Point<double, 2> m_boundsMin{0.0, 0.0};
    QPointF m_pressPos{-1.0, -1.0};
    bool m_rubberBanding = false;
    QRectF m_rubberBandRect;
    QCursor m_addPointCursor;
    bool m_addPointCursorEnabled = true;
    bool m_undoMacroOpen = false;
};

template <typename Body>
bool ProjectorGraphic::runGuarded(Body&& body) {
    return CanvasGuard::run(std::forward<Body>(body), [this] { closeMacroAfterFailure(); });
}
