#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorGraphic.h"
#include "PlyraUILogic/IWarpGraphic.h"
#include "Common/CriticalSectionLock.h"
#include "Common/Point.h"
#include "Devices/Values.h"
#include "Transforms/TransformsConfig.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class IForwardMap;
class IForwardMapMesh;
class IForwardMapRBF;
class KeystoneState;
class ProjectorWidget;
class QGraphicsView;

namespace Halvane::Transforms {
class ControlPoint;
class IRadialBasisFunction;
class Mesh;
}  // namespace Halvane::Transforms

namespace PlyraControl {
class Set;
}

/// A grid line of a warp's source: the line of source y = coordinate (horizontal) or of source
/// x = coordinate (vertical).
struct WarpCurve {
    double coordinate = 0.0;
    bool horizontal = true;
    bool operator==(const WarpCurve& other) const {
        return coordinate == other.coordinate && horizontal == other.horizontal;
    }
};

/// The interactive editor of one projector's warp, a mesh or a radial-basis (control-point)
/// warp: the warp's grid lines as curves through its control points, which the operator
/// selects by click, Ctrl, Shift, arrow keys and rubber band, drags as one "Undo Movement"
/// step, nudges by 1, 0.1 or 10, and, on a radial-basis warp, adds free-form points to and
/// deletes them from; "Reset Warp" and flips. Every change of the warp goes through an undo
/// command. Item coordinates are the warp's output; curves are sampled in source coordinates
/// and mapped. After each change the editor asks its projector widget for an evaluation of the
/// warp, whose line segments it keeps for drawing.
///
/// Thread rule: UI thread only, except `updateLineSegments`, which the evaluation jobs call on
/// pool threads; the line segments are read and written under their own lock, and the repaint
/// reaches the UI thread through a queued signal. The warp's points, which the blend
/// calculation reads on its thread, change only under the configuration's blend lock and then
/// the set's lock (taken for the change alone).
///
/// Spring mode drags the rest of the dragged rows and columns along, falling off to the warp's
/// edges; keystone mode limits the selection to the four corners and the border curves and
/// reshapes the whole warp from its corners by a perspective transform. Spring mode wins when
/// both are on.
class PLYRAMAIN_EXPORT WarpGraphic : public ProjectorGraphic, public IWarpGraphic {
    Q_OBJECT
public:
    using ControlPoint = Halvane::Transforms::ControlPoint;
    using ControlPoints = std::vector<ControlPoint*>;
    using PointSet = std::set<ControlPoint*>;

    /// `map` is the set's warp (borrowed; may be null: then the editor has no points); `view`
    /// gives the scale; `widget` holds the editor (may be null); `parent` is the warp layer.
    WarpGraphic(IForwardMap* map, const QGraphicsView* view, ProjectorWidget* widget, QGraphicsItem* parent);
    ~WarpGraphic() override;

    /// Alt+click on a radial-basis warp: a control point under `pos` becomes the only selected
    /// one; elsewhere one "Add Control Point" at the warp's image of the source position under
    /// `pos` (kept within the source domain, snapped onto a curve under it).
    void addPointAtPos(QPointF pos);
    /// Mirrors the warp about the middle of its input: `vertical` top to bottom, `horizontal`
    /// left to right; then reloads it.
    void flipPoints(bool vertical, bool horizontal);
    IForwardMap* getForwardMap() const { return m_forwardMap; }
    int getNumCtrlPoints() const { return static_cast<int>(m_controlPoints.size()); }
    /// Top-left, top-right, bottom-right and bottom-left of the input. A radial-basis warp
    /// lacking one gets it added where the warp maps that corner; a mesh lacking one, or a
    /// function that refuses it, raises HalvaneException.
    std::vector<ControlPoint*> getCornerControlPoints();
    /// Derives the keystoned warp again from the positions before keystoning and the current
    /// corners; nothing without a keystone state.
    void resampleControlPointsKeystoneMode();
    /// The spring weights of the source position (x, y) for the current selection: along the
    /// row (x) and the column (y); (1, 1) for a selected point.
    Point<double, 2> effectOfSpringMode(double x, double y) const;
    const KeystoneState* getKeystoneState() const { return m_keystoneState.get(); }
    /// The hint grid in item coordinates: 17 vertical lines of 51 mapped samples, then
    /// max(1, trunc(16 H / W)) + 1 horizontal ones (W x H the source); none without a source.
    /// Kept while the warp's mesh or function is at the same revision, however it was changed.
    std::vector<std::vector<QPointF>> getHintGridLines() const;
    using ProjectorGraphic::getPointLabelAttributes;
    /// The offset label of a point: "(dx, dy)" of its move from its source position, rounded.
    PointLabelAttributes getPointLabelAttributes(const ControlPoint* point) const;
    /// "Reset Warp": one macro that moves every moved point back to its source position;
    /// nothing when no point is moved.
    void reset();
    /// Stores an evaluation's segments and asks for a repaint on the UI thread. Any thread.
    void updateLineSegments(WarpLineSegmentList segments);
    /// A copy of the stored segments. Any thread.
    WarpLineSegmentList getLineSegments() const;

    /// Every point of the warp in the map's order, and those of a radial-basis warp that lie
    /// off its regular grid.
    const ControlPoints& getControlPoints() const { return m_controlPoints; }
    const ControlPoints& getFreeformPoints() const { return m_freeFormPoints; }
    /// The point whose source position is (x, y), within 1e-7; null when there is none.
    ControlPoint* getControlPoint(double x, double y) const;
    /// The grid lines, and their samples in item coordinates (101 per curve, same order).
    const std::vector<WarpCurve>& getCurves() const { return m_curves; }
    const std::vector<std::vector<QPointF>>& getCurvePolylines() const { return m_curvePolylines; }
    const PointSet& getSelectedControlPoints() const { return m_selectedPoints; }
    const std::set<int>& getSelectedCurves() const { return m_selectedCurves; }
    ControlPoint* getActivePoint() const { return m_activePoint; }
    int getActiveCurve() const { return m_activeCurve; }
    ControlPoint* getHoverPoint() const { return m_hoverPoint; }
    int getHoverCurve() const { return m_hoverCurve; }
    bool getSpringMode() const { return m_springMode; }
    bool getOffsetLabels() const { return m_offsetLabels; }
    bool getKeystoneMode() const { return m_keystoneMode; }

    /// The first control point in list order whose square of 14 screen pixels (its left and
    /// top edges 7 pixels and one unit before the point) holds `pos`; null when none does.
    ControlPoint* controlPointWithMouse(QPointF pos) const;
    /// The first curve with a sample segment whose rectangle, grown by 5 screen pixels, holds
    /// `pos`; -1 when none does.
    int curveWithMouse(QPointF pos) const;

    // ProjectorGraphic
    /// Some point is selected and keystone editing is off.
    bool canDeleteSelectedControlPoints() override;
    /// Radial-basis warp: one "Delete Control Points" of the selected points but the corners,
    /// which the warp keeps; a selection of corners alone is cleared and nothing is pushed.
    void deleteSelectedControlPoints() override;
    /// The selected points' current positions.
    std::vector<Point<float, 2>> getSelectedPoints() override;
    bool canAddFreeFormPoint() override { return true; }
    bool canDeleteGridPoint() override { return true; }

    // IProjectorGraphic
    /// Adds the points to a radial-basis warp (nothing on a mesh); the new points alone are
    /// selected. A point added where the warp does not already map its source changes the
    /// warp (the undo of a deletion): an evaluation is asked for and the move announced.
    UIDSet addControlPoints(const PointInfoSet& points, bool restorePositions) override;
    /// Deletes the named points of a radial-basis warp but its corners, and rebuilds the curves.
    void deleteControlPoints(const UIDSet& uids) override;
    void moveControlPoints(const MoveSet& moves) override;
    /// A UID that names no point raises PlyraException (GeneralError) "A point with a matching
    /// UID could not be found".
    PointInfo_2Dim getPointInformation(const std::wstring& uid) const override;

    // IWarpGraphic
    void setToFwdMap(bool resolutionChanged, IForwardMap* map) override;
    /// Under the blend lock, then the set's lock, as every change of the points here.
    void changeWarpModel(const std::function<void()>& change) override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    /// An undo command asks for this editor to be brought into focus; the warp layer handles it.
    void focusObject(IFocusObject* object) override;
    /// Emitted by `updateLineSegments`; queued to `updateGraphic`.
    void updateGraphicOnUiThread();

public Q_SLOTS:
    void setSpringMode(bool on);
    void setOffsetLabels(bool on);
    void setKeystoneMode(bool on);
    /// With offset labels on, the bounds follow the labels' size at the new zoom.
    void zoomChanged();
    void updateGraphic();

protected:
    void rubberBandSelectionChanged(const QRectF& band) override;

    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    class GeometryChange;

    /// Takes the map and its mesh or radial-basis view; reads points and curves.
    void loadMap(IForwardMap* map);
    void readMesh();
    void findCurvesFromRBF();
    void findFreeformPoints();
    void genCurvePts();
    void resetBounds();
    void clearSelectionState();

    void addSelectedPoint(ControlPoint* point);
    void deselectPoint(ControlPoint* point);
    /// Selects every point on a selected curve.
    void selectPointsOfSelectedCurves();
    bool isOnCurve(const ControlPoint* point, const WarpCurve& curve) const;
    ControlPoint* getNeighboringPoint(ControlPoint* point, Direction direction) const;
    bool isCorner(const ControlPoint* point) const;
    bool isPointOnCorner(const ControlPoint* point) const { return isCorner(point); }
    /// A curve of the input's border: coordinate 0, a vertical one at the input width or a
    /// horizontal one at the input height.
    bool checkKeystoneCornerCurve(int index) const;
    /// Keystone editing: keystone mode on and spring mode off.
    bool keystoneEditing() const { return m_keystoneMode && !m_springMode; }
    /// Whether a click, range, curve or arrow may select the point in the current mode.
    bool isSelectable(const ControlPoint* point) const;
    ControlPoint* getOrMapControlPoint(double x, double y, Point<double, 2>& mapped) const;
    void setupKeystoneState();
    /// Moves the selected corners by `delta` and puts every other point where the keystone of
    /// the corners takes its position before keystoning. Takes the locks itself.
    void updateKeystoneControlPoints(QPointF delta);
    Point<double, 2> effectOfKeystoneMode(double x, double y, const ControlPoint* point);
    void markKeystoneCornersChanged();
    /// Removes the points from the warp but its corners, which go to `keptCorners`.
    void deleteControlPoints(const PointSet& points, PointSet& keptCorners);
    /// The points' live move of a drag step.
    void dragSelectedPoints(QPointF step);
    /// One "Move Control Points" of the selected points by `delta`.
    void moveSelectedPoints(Point<double, 2> delta, bool alreadyMoved);
    void requestWarpEval();
    /// The fill of a selected or hovered point; nothing for a plain one.
    std::optional<QColor> pointFill(const ControlPoint* point, bool focused) const;
    /// The hint grid's lines as the warp maps them now: the kept ones while the warp's
    /// revision is the one they were mapped at, else mapped again (every time for a warp of
    /// another kind, which has no revision).
    const std::vector<std::vector<QPointF>>& hintGridLines() const;
    std::vector<std::vector<QPointF>> mapHintGridLines() const;
    /// The revision of the mesh or function behind the map; none for another kind of warp.
    std::optional<Halvane::Transforms::Revision> warpRevision() const;
    void paintHintGrid(QPainter* painter);
    void paintCurves(QPainter* painter);
    void paintKeystoneModeCurve(QPainter* painter, int index);
    void paintSpringModeCurve(QPainter* painter, int index);
    void paintPoints(QPainter* painter);
    void paintKeystoneModePoints(QPainter* painter);
    void paintControlPointLabel(QPainter* painter, const ControlPoint* point);
    PlyraControl::Set* editedSet() const;

    std::shared_ptr<KeystoneState> m_keystoneState;  // built by keystone editing; null until then
    IForwardMap* m_forwardMap = nullptr;             // borrowed
    IForwardMapMesh* m_meshMap = nullptr;            // the map as a mesh warp, or null
    IForwardMapRBF* m_rbfMap = nullptr;              // the map as a radial-basis warp, or null
    // The owners of the listed points, held until the next reload: a warp that replaced its
    // mesh or function before telling the editor leaves no listed point freed meanwhile.
    std::shared_ptr<Halvane::Transforms::Mesh> m_mesh;
    std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> m_function;
    bool m_springMode = false;
    bool m_offsetLabels = false;
    bool m_keystoneMode = false;
    ProjectorWidget* m_projectorWidget;  // borrowed; may be null
    ControlPoints m_controlPoints;       // owned by the mesh or the function
    std::vector<WarpCurve> m_curves;
    ControlPoints m_freeFormPoints;
    WarpLineSegmentList m_lineSegments;  // guarded by m_lineSegmentsLock
    mutable CriticalSectionLock m_lineSegmentsLock;
    std::vector<std::vector<QPointF>> m_curvePolylines;
    std::vector<QRectF> m_curveBounds;  // around each polyline's samples
    ControlPoint* m_hoverPoint = nullptr;
    int m_hoverCurve = -1;
    PointSet m_selectedPoints;
    std::set<int> m_selectedCurves;
    PointSet m_pressSelection;
    ControlPoint* m_activePoint = nullptr;
    int m_activeCurve = -1;
    QPointF m_dragOffset;  // the part of a drag already applied to the points

    // The hint grid's lines and what they were mapped from; filled by the paint.
    struct HintGrid {
        bool kept = false;
        const IForwardMap* map = nullptr;
        Halvane::Transforms::Revision revision;
        Point<int, 2> dimensions{0, 0};
        std::vector<std::vector<QPointF>> lines;
    };
    mutable HintGrid m_hintGrid;
};
