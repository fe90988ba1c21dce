#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/canvas/ProjectorGraphic.h"
#include "PlyraUILogic/IMaskGraphic.h"
#include "PlyraUILogic/IdentifiablePoint_2Dim.h"
#include "Common/Point.h"

#include <QPointF>
#include <QRectF>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class IMask;
class ProjectorWidget;
class QGraphicsView;
class QPainter;

/// The interactive editor of one mask of a projector's set: the closed outline of four curves
/// around the raster (top, right, bottom, left, clockwise) with their control points. The
/// operator selects points and curves by mouse and keyboard, drags and nudges them, adds points
/// with Alt+click and deletes them (the corner starting each curve stays), inverts the mask and
/// resets it to the full raster; every change is an undo command. Coordinates are the mask's
/// raster pixels.
///
/// Thread rule: UI thread only. The blend calculation and the device proxies read the masks on
/// other threads, so every change of the mask takes the configuration's blend lock and then the
/// set's lock, for the change only.
class PLYRAMAIN_EXPORT MaskGraphic : public ProjectorGraphic, public IMaskGraphic {
    Q_OBJECT
public:
    using PointObject = IdentifiablePoint_2Dim<double>;

    /// `mask` is borrowed (its set owns it); `view` gives the scale; `widget` holds the editor
    /// (may be null); `parent` is the mask layer.
    MaskGraphic(IMask* mask, const QGraphicsView* view, ProjectorWidget* widget, QGraphicsItem* parent);
    ~MaskGraphic() override;

    /// Asks for a point on the curve nearest to `position` through an "Add Control Point".
    void addPoint(Point<double, 2> position);
    /// Mirrors the mask about y = H / 2 (vertical) and x = W / 2 (horizontal); the flip's own
    /// command covers it.
    void mirrorPoints(bool vertical, bool horizontal);
    /// Rebuilds the point objects from the mask (a point keeps its UID while the mask keeps its
    /// object), clears the selection and announces the points as moved.
    void refreshControl();
    /// Brings the mask back to the default outline in one "Reset Mask" step; nothing when it is
    /// there already. A mask of more than four curves raises PlyraException (InvalidArgument).
    void reset();
    /// Pushes an "Invert Mask".
    void undoableInvert();

    IMask* getMask() const { return m_mask; }
    /// The UIDs of the points in the mask's order; of the selected points in index order.
    std::vector<std::wstring> pointUIDs() const;
    std::vector<int> selectedIndexes() const { return {m_selection.begin(), m_selection.end()}; }
    int activePoint() const { return m_activePoint; }
    int hoveredPoint() const { return m_hoveredPoint; }
    int hoveredCurve() const { return m_hoveredCurve; }
    int selectedCurve() const { return m_selectedCurve; }
    int pressedCurve() const { return m_pressedCurve; }

    // IMaskGraphic
    /// Flips the mask's inverted state and refreshes.
    void invertMask() override;

    // IProjectorGraphic
    UIDSet addControlPoints(const PointInfoSet& points, bool exact) override;
    void deleteControlPoints(const UIDSet& uids) override;
    void moveControlPoints(const MoveSet& moves) override;
    PointInfo_2Dim getPointInformation(const std::wstring& uid) const override;

    // ProjectorGraphic
    /// One "Delete Control Points" of the selected points the mask can delete; a selection of
    /// corners only is cleared and nothing is pushed.
    void deleteSelectedControlPoints() override;
    /// The positions of the selected points, in index order.
    std::vector<Point<float, 2>> getSelectedPoints() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /// Where a point of curve `curve` at parameter `t` lies on the default outline of a
    /// `width` x `height` raster; a curve index outside 0..3 raises PlyraException
    /// (InvalidArgument).
    static Point<double, 2> getResetHomePosition(int curve, double t, int width, int height);

Q_SIGNALS:
    /// An undo command asks for this editor to be brought into focus; the mask layer handles it.
    void focusObject(IFocusObject* object) override;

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
    using Hints = std::vector<std::pair<Point<double, 2>*, PointInfo_2Dim>>;

    /// Builds the point objects in the mask's order; `hints` give added points their UIDs.
    void initializeIdentifiablePointsFromSource(const std::vector<Point<double, 2>*>& source, const Hints& hints);
    const PointObject* objectOf(const Point<double, 2>* modelPoint) const;
    void clearSelectionState();
    void refresh(bool announce);
    void genCurvePts();
    void resetBounds();
    void growBoundsBySample(const QPointF& sample);
    int controlPointWithMouse(QPointF pos) const;
    int curveWithMouse(QPointF pos) const;
    int getNeighboringPoint(int index, IProjectorGraphic::Direction direction) const;
    bool isCorner(int index) const;
    bool isAPointInMaskAtPosition(int curve, double t) const;
    void moveSelectedPoints(Point<double, 2> delta, bool alreadyApplied);
    void paintCurves(QPainter* painter) const;
    void paintPoints(QPainter* painter) const;

    IMask* m_mask;                                // borrowed; the set owns it
    ProjectorWidget* m_projectorWidget;           // borrowed; may be null
    PointObjects m_points;                        // in the order of the mask's points
    std::vector<std::vector<QPointF>> m_samples;  // 101 per curve
    int m_hoveredPoint = -1;
    int m_hoveredCurve = -1;
    std::set<int> m_selection;
    std::set<int> m_picked;
    int m_selectedCurve = -1;
    int m_activePoint = -1;
    int m_pressedCurve = -1;
    bool m_pressedOnPoint = false;
    QPointF m_dragOffset;  // the part of the drag already applied to the mask
};
