#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorGraphic.h"
#include "PlyraUILogic/IBrightnessGrid.h"
#include "Common/Point.h"

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class BrightnessUniformity;
class CriticalSectionLock;
class GainControlWidget;
class IProjectorWidget;
class ProjectorWidget;
class QGraphicsView;
class QKeyEvent;
class QPainter;

/// The interactive editor of one projector's brightness-uniformity map: its intensity points
/// with their labels and, in boundary mode, the polylines that join them. The operator adds,
/// selects, drags, nudges and deletes points, raises and lowers their intensity from the
/// keyboard or in the gain pop-up, joins them into polylines and polygons and deletes polyline
/// segments; every change but the polyline edits becomes an undo command. A reset, a deletion
/// and an addition into a polyline also record the whole map before and after them, so that
/// undo and redo give the polylines back. Coordinates are the raster's pixels.
///
/// Thread rule: UI thread only. The map belongs to the projector's set, whose geometry other
/// threads read under the set's lock: every change the editor makes to the map holds that lock
/// for the change alone.
class PLYRAMAIN_EXPORT BrightnessGrid : public ProjectorGraphic, public IBrightnessGrid {
    Q_OBJECT
public:
    enum PolylineType { ClosedPolygon = 0, OpenPolyline = 1 };
    using SegmentSet = std::set<std::pair<std::wstring, std::wstring>>;

    /// `map` is borrowed (the set owns it); `view` gives the scale; `widget` holds the editor
    /// and is the target of the reset's global-intensity command (may be null); `parent` is the
    /// brightness-uniformity layer.
    BrightnessGrid(BrightnessUniformity* map, const QGraphicsView* view, ProjectorWidget* widget,
                   QGraphicsItem* parent);
    ~BrightnessGrid() override;

    /// Adds a point with the intensity of the map under it through an undo command, or, where a
    /// point lies nearer than 10 raster pixels, selects that one instead. Outside the raster the
    /// point lands on its border.
    void addBUPoint(Point<float, 2> position);
    /// Appends a point to the selection (nothing for one that is selected or unknown).
    void addSelectedPoint(int index);
    /// Joins the selected points, in selection order, into a new polyline (not undoable).
    void createPolylineFromSelected(PolylineType type);
    /// Deletes the selected segment, or every segment of the selected polyline (not undoable).
    void deleteSelectedPolylineSegments();
    /// A polyline or a segment is selected.
    bool isSegmentSelected() const;
    /// The first flag mirrors y to H - y, the second x to W - x.
    void mirrorPoints(bool first, bool second);
    /// One "Move Control Points" of the selected points.
    void moveSelectedPoints(Point<double, 2> delta, bool alreadyApplied);
    /// Restores the default map as one "Reset Brightness Uniformity" step.
    void reset();
    void setIProjectorWidget(IProjectorWidget* widget) { m_iProjectorWidget = widget; }
    /// The canvas cell of the projector widget; the gain pop-up is placed from it.
    void setSnapIndex(QPoint index) { m_snapIndex = index; }
    /// The gain pop-up hands on the keys it does not take itself.
    void handleKeyPress(QKeyEvent* event) { keyPressEvent(event); }
    /// Replaces the map by `map` and forgets the selection; the record of a reset, a deletion
    /// or an addition into a polyline gives it back this way.
    void restoreMap(const BrightnessUniformity& map);
    /// Removes the segments (pairs of point UIDs) from the map (not undoable).
    virtual void deletePolylineSegments(const SegmentSet& segments);

    BrightnessUniformity* getMap() const { return m_map; }
    /// What the editor holds, by point and polyline index; -1 (or (-1, -1)) for none.
    const std::vector<int>& selection() const { return m_selection; }
    int activePoint() const { return m_activePoint; }
    int hoveredPoint() const { return m_hoveredPoint; }
    int hoveredLabel() const { return m_hoveredLabel; }
    int selectedPolyline() const { return m_selectedPolyline; }
    int hoveredPolyline() const { return m_hoveredPolyline; }
    std::pair<int, int> selectedSegment() const { return m_selectedSegment; }
    /// The open gain pop-up; null when none is.
    GainControlWidget* gainControl() const { return m_gainControl.get(); }
    /// The label box of the point: the highlight of its bold label; empty when `allLabels` is
    /// false and the point is not selected.
    QRectF boxRect(int point, bool allLabels) const;

    // ProjectorGraphic
    /// One "Delete Control Points" of the selected points.
    void deleteSelectedControlPoints() override;
    /// The selected points' positions in selection order.
    std::vector<Point<float, 2>> getSelectedPoints() override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // IProjectorGraphic and IBrightnessGrid
    /// Emits the signal of the same name, which the layer handles.
    void focusObject(IFocusObject* object) override;
    UIDSet addControlPoints(const PointInfoSet& points, bool restorePositions) override;
    void deleteControlPoints(const UIDSet& uids) override;
    void moveControlPoints(const MoveSet& moves) override;
    /// {x, y, x, y, -1, intensity, uid}.
    PointInfo_2Dim getPointInformation(const std::wstring& uid) const override;
    /// The intensities clamped to 0..1.25; UIDs the map does not hold are skipped.
    void changePointIntensities(const IntensitySet& intensities) override;

Q_SIGNALS:
    /// Intensities, positions or polylines changed.
    void intensityChanged();

public Q_SLOTS:
    /// The pop-up or the global intensity changed: with the pop-up shown, its value goes to the
    /// selected points.
    void updateBrightness();
    void clearSelectedPoints();
    /// Opens the gain pop-up at the active point for the selected points.
    void showGainControl();

protected:
    void rubberBandSelectionChanged(const QRectF& band) override;

    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private Q_SLOTS:
    void clearActiveControlPoint();

private:
    int buPointWithMouse(QPointF pos) const;
    int buPolylineWithMouse(QPointF pos) const;
    std::pair<int, int> buSegmentWithMouse(int polyline, QPointF pos) const;
    int labelWithMouse(QPointF pos, bool allLabels) const;
    PointLabelAttributes labelOf(int point, bool bold) const;
    int getNeighboringPoint(int point, Direction direction) const;
    bool moveWouldPutSelectedPointOutsideOfDMD(Point<double, 2> delta) const;
    void bumpSelectedPoints(double delta);
    void sortSelectedControlPoints();
    void resetBounds();
    void paintLines(QPainter* painter);
    void paintPoints(QPainter* painter);
    void deleteGainControl();
    bool isSelected(int point) const;
    void removeFromSelection(int point);
    /// Forgets the selected, active, hovered and pressed points, polylines and segments.
    void forgetSelectionState();
    /// The lock of the set the map belongs to; null without a projector widget.
    CriticalSectionLock* mapLock() const;
    /// Runs `pushes` inside one undo macro of `text` and adds the record of the map before and
    /// after them as its last command.
    void recordMapAround(const QString& text, const std::function<void()>& pushes);

    QPoint m_snapIndex{0, 0};
    std::unique_ptr<GainControlWidget> m_gainControl;
    BrightnessUniformity* m_map;           // borrowed; the set owns it
    ProjectorWidget* m_projectorWidget;    // borrowed; may be null
    IProjectorWidget* m_iProjectorWidget;  // the reset's global-intensity target; may be null
    int m_hoveredPoint = -1;
    int m_hoveredLabel = -1;
    std::vector<int> m_selection;  // in the order the points were selected
    std::vector<int> m_pressPicks;
    int m_activePoint = -1;
    int m_selectedPolyline = -1;
    int m_hoveredPolyline = -1;
    std::pair<int, int> m_selectedSegment{-1, -1};
    bool m_pressPickedPoint = false;  // the last press made a point the active one
    QPointF m_dragApplied;            // what the drag so far moved the selection by
};
