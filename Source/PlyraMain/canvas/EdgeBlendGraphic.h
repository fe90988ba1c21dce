#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorGraphic.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include "PlyraUILogic/IdentifiablePoint_2Dim.h"
#include "Common/Point.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Blend;
class BlendLayer;
class EdgeBlend;
class ProjectorWidget;
class QGraphicsView;
class QPainter;

/// The interactive editor of one edge blend on a projector's blend layer: draws the black and
/// the white curve, their control points and the width of the band, and lets the operator
/// select, move, add and delete control points with mouse and keyboard; every change becomes an
/// undo command. Coordinates are the blend's pixels. UI thread only; the control points it
/// changes are read by the blend calculation and the renderers, so every change of them is
/// made under the configuration's blend lock.
///
/// Its blend layer is the parent item when that is a `BlendLayer`: the editor asks it for a new
/// image after changes and for the edge blend under a click outside its own band.
class PLYRAMAIN_EXPORT EdgeBlendGraphic : public ProjectorGraphic {
    Q_OBJECT
public:
    using PointObject = IdentifiablePoint_2Dim<double>;

    /// `edgeBlend` is borrowed (its blend owns it); `view` gives the scale; `widget` holds the
    /// editor; `parent` is the blend layer or any other item (then there is no layer to update).
    EdgeBlendGraphic(EdgeBlend* edgeBlend, const QGraphicsView* view, ProjectorWidget* widget, QGraphicsItem* parent);
    ~EdgeBlendGraphic() override;

    /// Asks for a control point on the curve nearest to `pos` through an undo command; nothing
    /// but an emptied selection when a control point lies within 10 blend pixels of that place.
    void addPoint(Point<double, 2> pos);
    /// The band between the curves, widened by 25 blend pixels all round: where a click picks
    /// this edge blend.
    QPainterPath blendArea();
    /// Clears the selection, the current, pressed and hovered point and the selected curve.
    void deselectPointsAndCurves();
    EdgeBlend* getEdgeBlend() { return m_edgeBlend; }
    /// The projector widget's UID; an empty one without a widget.
    PlyraProjectorUID getUID();
    bool isEdgeBlendSelected() { return m_edgeBlendSelected; }
    /// Whether the edge blend is there and still the one the editor was made for.
    bool isEdgeBlendValid() const;
    /// Rebuilds the point objects from the model (UIDs kept) and, with `updateLayer`, asks the
    /// blend layer for a new image.
    void refreshControl(bool updateLayer);
    void setEdgeBlendSelected(bool selected);

    /// What the editor holds selected and under the pointer, as UIDs (empty for none).
    std::vector<std::wstring> selectedUIDs() const;  // in selection order
    std::wstring currentPointUID() const;
    std::wstring hoveredPointUID() const;
    /// The UIDs of a curve's control points in curve order (0 black, 1 white).
    std::vector<std::wstring> curveUIDs(int curve) const;
    /// The curve selected by a click on it, and the one under the pointer; -1 for none.
    int selectedCurve() const { return m_selectedCurve; }
    int hoveredCurve() const { return m_hoveredCurve; }

    // IProjectorGraphic
    UIDSet addControlPoints(const PointInfoSet& points, bool exact) override;
    void deleteControlPoints(const UIDSet& uids) override;
    void moveControlPoints(const MoveSet& moves) override;
    PointInfo_2Dim getPointInformation(const std::wstring& uid) const override;

    // ProjectorGraphic
    /// One "Delete Control Points" of the selected inner points; a selection of curve ends
    /// only is cleared and nothing is pushed (the curves keep their ends).
    void deleteSelectedControlPoints() override;
    /// The selected points' positions, in selection order.
    std::vector<Point<float, 2>> getSelectedPoints() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    /// Connected to the blend layer's `selectEdgeBlend`; a click selects through the layer's
    /// `selectEdgeBlendAt` instead. `clearToolTip` (of the base) is emitted on every hover move.
    void edgeBlendClicked(EdgeBlendGraphic* graphic);

protected:
    void rubberBandSelectionChanged(const QRectF& band) override;

    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    using PointObjects = std::vector<std::unique_ptr<PointObject>>;
    using AddedPoints = std::vector<std::pair<PointInfo_2Dim, Point<double, 2>*>>;
    using PointSet = std::set<PointObject*>;

    AddedPoints addPointsToEdgeBlend(const PointInfoSet& points);
    std::vector<std::pair<PointObject*, Point<double, 2>>> calculatedAddedPointDeltas(const AddedPoints& added);
    void clearIdentifiablePoints(PointObjects& points);
    PointObject* controlPointWithMouse(QPointF pos);
    int curveWithMouse(QPointF pos);
    void genCurvePts();
    PointObject* getNeighboringPoint(PointObject* point, IProjectorGraphic::Direction direction);
    static PointObject* getPointFromVector(const PointObjects& points, const Point<double, 2>* modelPoint);
    void initializeIdentifiablePointsFromSource(PointObjects& points, const std::vector<Point<double, 2>*>& source,
                                                const AddedPoints& added);
    void moveSelectedPoints(Point<double, 2> delta, bool alreadyApplied);
    void paintCurves(QPainter* painter);
    void paintPercentage(QPainter* painter);
    void paintPoints(QPainter* painter);
    void resetBounds();
    /// The 101 samples of each curve; none without an edge blend.
    void sampleCurves(std::vector<QPointF>& white, std::vector<QPointF>& black) const;
    /// The bounds from the smallest to the largest sample.
    void takeCurveBounds();
    /// genCurvePts and resetBounds, announcing a geometry change only when the bounding
    /// rectangle changes.
    void resampleCurves();

    /// Forgets a point object about to be deleted wherever the selection state holds it.
    void forgetPointObject(const PointObject* point);
    void snapRule(const PointObject* end, Point<double, 2>& step) const;
    void borderRule(const PointObject* end, Point<double, 2>& step) const;
    bool isEndPoint(const PointObject* point) const;
    bool isActive() const;
    /// The blend of the widget's set, whose configuration's blend lock guards every change of
    /// the control points: the blend calculation and the renderers read them under it.
    const Blend* editedBlend() const;

    EdgeBlend* m_edgeBlend;              // borrowed; the blend owns it
    std::uint64_t m_edgeBlendId;         // the edge blend's id at construction
    ProjectorWidget* m_projectorWidget;  // borrowed; may be null
    BlendLayer* m_blendLayer;            // the parent when it is a blend layer; else null
    QPointF m_dragOffset;                // part of the drag already applied to the model
    bool m_edgeBlendSelected = false;
    PointObjects m_whitePoints;
    PointObjects m_blackPoints;
    std::vector<QPointF> m_whitePolyline;  // 101 samples
    std::vector<QPointF> m_blackPolyline;
    PointObject* m_hoveredPoint = nullptr;
    int m_hoveredCurve = -1;
    PointSet m_selection;
    PointSet m_pressedSet;
    int m_selectedCurve = -1;
    PointObject* m_currentPoint = nullptr;
    int m_pressedCurve = -1;
};
