/*
 * Drives the on-canvas editor of an edge blend's white and black curves with mouse and key events,
 * then reads the outcome from the EdgeBlend, the editor's UIDs and selection, and the undo stack.
 * The base fixture puts one editor on a plain holder item; fixtures derived from it swap in an
 * editor that logs deletions, join a configuration for its blend lock, or leave the editors to the
 * widget's blend layer. Positions are blend pixels that at() turns into viewport pixels, so a zoom
 * comes before the aim. Undo commands find points by UID, which is why several tests check that
 * UIDs outlive an edit.
 */
#include "PlyraMain/canvas/EdgeBlendGraphic.h"
#include "PlyraMain/canvas/BlendLayer.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/blend/MaskCurve.h"
#include "PlyraControl/document/Configuration.h"
#include "Common/CriticalSectionLock.h"
#include "ProjectorWidgetTestSupport.h"
#include "Screenshot.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cmath>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <memory>
#include <string>
#include <vector>

namespace {

using PlyraMasking::MaskCurve;
using ProjectorWidgetTesting::ProjectorWidgetWorld;

const int kWidth = 800;
const int kHeight = 600;

// Names of the control points of a left-edge blend on 800 x 600: the black curve on the image
// edge at x 0, the white curve at x 200, each with points at y 0, 300 and 600.
const QPointF W0(200, 0), W1(200, 300), W2(200, 600);
const QPointF B0(0, 0), B1(0, 300), B2(0, 600);

QPointF q(const Point<double, 2>& p) {
    return QPointF(p.x, p.y);
}

class EdgeBlendEditorTest : public ProjectorWidgetWorld {
protected:
    EdgeBlendEditorTest() {
        widget = addWidget(L"{0000-edge}", L"Edge", kWidth, kHeight);
        blend = widget->getSet()->getBlend();
        auto made = std::make_unique<EdgeBlend>(kWidth, kHeight);
        made->setInitialCurves({5, 300}, {3, 3});
        // The blend takes ownership below; this plain pointer stays valid as long as the blend
        // keeps the edge blend.
        edgeBlend = made.get();
        blend->addEdgeBlend(std::move(made));
        // A plain parent above the widget: no blend layer, so the editor updates none.
        holder.setPen(Qt::NoPen);
        holder.setZValue(100);
        canvas.addItem(&holder);
        makeEditor();
        QApplication::setActiveWindow(view.get());
        view->activateWindow();
        zoom(1.0);
    }
    // The editor is a child item of holder and goes first: holder would delete its children, and
    // the unique_ptr would then delete the editor a second time. holder itself is a member, so it
    // leaves the canvas while both still exist.
    ~EdgeBlendEditorTest() override {
        editor.reset();
        canvas.removeItem(&holder);
    }

    void makeEditor() {
        // Assigning alone would build the new editor while the old one still stood over the same
        // edge blend.
        editor.reset();
        editor = std::make_unique<EdgeBlendGraphic>(edgeBlend, view.get(), widget, &holder);
        wireUndo(editor.get());
        editor->setEdgeBlendSelected(true);
    }
    // The scale is viewport pixels per blend pixel: at 0.5 one screen pixel spans two blend
    // pixels, so limits given in screen pixels double in blend pixels.
    void zoom(double scale) {
        view->setTransform(QTransform::fromScale(scale, scale));
        view->centerOn(400, 300);
    }

    // The viewport pixel over an editor point, and the editor point a mouse event there carries.
    QPoint at(QPointF p) const override { return view->mapFromScene(editor->mapToScene(p)); }
    // at() rounds to whole viewport pixels, so an event may carry another point than the one asked
    // for. Tests near a limit first assert seen(p) == p, which the even coordinates used at scale
    // 0.5 satisfy.
    QPointF seen(QPointF p) const { return editor->mapFromScene(view->mapToScene(at(p))); }

    // Moves one pixel off first, so that the second call is a real change of position even when
    // the pointer already stood at `p`.
    void hover(QPointF p) {
        QTest::mouseMove(view->viewport(), at(p) + QPoint(1, 1));
        QTest::mouseMove(view->viewport(), at(p));
    }

    // The UID of the control point at `p` (white points first); empty when none lies there.
    std::wstring uidAt(QPointF p) const {
        for (auto* points : {&whites(), &blacks()})
            for (Point<double, 2>* point : *points)
                if (q(*point) == p)
                    return uidOf(point);
        return {};
    }
    // The place of a pointer in the model's list picks the UID at the same place in curveUIDs(),
    // so both lists must keep one order; at() throws if the editor's list is the shorter.
    std::wstring uidOf(const Point<double, 2>* point) const {
        const int curve = edgeBlend->getCurve(point);
        const auto model = curve == EdgeBlend::WhiteCurve ? whites() : blacks();
        const auto uids = editor->curveUIDs(curve);
        for (std::size_t i = 0; i < model.size(); ++i)
            if (model[i] == point)
                return uids.at(i);
        return {};
    }
    // The names of the selected points, by their model positions.
    std::vector<QPointF> selectedPositions() const {
        std::vector<QPointF> positions;
        for (const auto& p : editor->getSelectedPoints())
            positions.emplace_back(p.x, p.y);
        // Ordered by x, then y, the same order sorted() gives the expected points, so the order of
        // selection plays no part.
        std::sort(positions.begin(), positions.end(),
                  [](QPointF a, QPointF b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
        return positions;
    }
    // Reads the model anew on each call into one shared buffer. A reference kept from an earlier
    // call changes with it, so state() and uidOf() copy the list.
    const std::vector<Point<double, 2>*>& whites() const { return m_whites = edgeBlend->getWhiteCtrlPts(); }
    const std::vector<Point<double, 2>*>& blacks() const { return m_blacks = edgeBlend->getBlackCtrlPts(); }
    QPointF whitePoint(int i) const { return q(*whites().at(i)); }
    QPointF blackPoint(int i) const { return q(*blacks().at(i)); }

    ProjectorWidget* widget = nullptr;
    Blend* blend = nullptr;
    EdgeBlend* edgeBlend = nullptr;
    QGraphicsRectItem holder;
    std::unique_ptr<EdgeBlendGraphic> editor;

private:
    mutable std::vector<Point<double, 2>*> m_whites, m_blacks;
};

std::vector<QPointF> sorted(std::vector<QPointF> points) {
    std::sort(points.begin(), points.end(),
              [](QPointF a, QPointF b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    return points;
}

// A paint device that keeps the texts drawn on it, line by line.
class TextRecorder : public QPaintEngine {
public:
    // Claiming all features makes QPainter hand text and shapes straight to this engine rather
    // than emulate them, so the texts reach drawTextItem().
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // False here would leave the painter inactive and nothing would be recorded.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;
};

class TextDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
        case PdmHeight: return 4000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // Qt divides this metric by the same factor to get the pixel ratio; a bare 1 would come
        // out as a ratio near zero.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 1000;
        }
    }
    mutable TextRecorder engine;
};

}  // namespace

TEST_F(EdgeBlendEditorTest, ReadsBothCurvesWithTheirPointsAndSamples) {
    ASSERT_EQ(editor->curveUIDs(EdgeBlend::WhiteCurve).size(), 3u);
    ASSERT_EQ(editor->curveUIDs(EdgeBlend::BlackCurve).size(), 3u);
    EXPECT_EQ(whitePoint(0), W0);
    EXPECT_EQ(whitePoint(2), W2);
    EXPECT_EQ(blackPoint(1), B1);
    // The bounds cover the samples of both curves.
    const QRectF bounds = editor->calculatedBounds();
    EXPECT_NEAR(bounds.left(), 0, 1e-6);
    EXPECT_NEAR(bounds.top(), 0, 1e-6);
    EXPECT_NEAR(bounds.right(), 200, 1e-6);
    EXPECT_NEAR(bounds.bottom(), 600, 1e-6);
    EXPECT_TRUE(editor->isEdgeBlendValid());
    EXPECT_EQ(editor->getUID().asString(), L"{0000-edge}");
    EXPECT_EQ(editor->zValue(), 1);
    editor->setEdgeBlendSelected(false);
    EXPECT_EQ(editor->zValue(), 0);
}

struct HitCase {
    double scale;
    QPointF offset;  // from the point, in blend pixels
    bool onWhite;    // offset from W1 (else from B1)
    bool pointHit;
};

// u is the blend pixels per screen pixel. At scale 1 a white point is hit from -8 to +6 and a
// black one from -7 to +7. At 0.5, r is 14 and the white square runs from -15 to +13: the miss at
// -16 shows that the shift stays one blend pixel instead of growing to two.
TEST_F(EdgeBlendEditorTest, PointHitsUseASquareOfSevenScreenPixelsWithTheWhiteOneShiftedByOnePixel) {
    // r = 7u. The white square runs from x - r - 1 to x + r - 1, the black one from x - r to x + r.
    const HitCase cases[] = {
        {1.0, {6, 0}, true, true},    {1.0, {7, 0}, true, false},   {1.0, {-8, 0}, true, true},
        {1.0, {-9, 0}, true, false},  {1.0, {0, -8}, true, true},   {1.0, {0, 7}, true, false},
        {1.0, {7, 0}, false, true},   {1.0, {8, 0}, false, false},  {1.0, {-7, 0}, false, true},
        {1.0, {0, -8}, false, false}, {0.5, {12, 0}, true, true},   {0.5, {14, 0}, true, false},
        {0.5, {-14, 0}, true, true},  {0.5, {-16, 0}, true, false}, {0.5, {14, 0}, false, true},
        {0.5, {16, 0}, false, false},
    };
    // Every hover move clears the widget's tooltip first.
    QSignalSpy tooltipClears(editor.get(), &ProjectorGraphic::clearToolTip);
    for (const auto& c : cases) {
        const QPointF point = c.onWhite ? W1 : B1;
        SCOPED_TRACE(QString("scale %1 offset (%2, %3) from %4")
                         .arg(c.scale)
                         .arg(c.offset.x())
                         .arg(c.offset.y())
                         .arg(c.onWhite ? "W1" : "B1")
                         .toStdString());
        zoom(c.scale);
        const QPointF p = point + c.offset;
        ASSERT_EQ(seen(p), p);
        hover(p);
        EXPECT_EQ(editor->hoveredPointUID(), c.pointHit ? uidAt(point) : std::wstring());
        // A point lies on its curve, yet the hover names the point alone. After a miss the curve
        // goes unchecked, since an offset such as (0, -8) still lies on it.
        if (c.pointHit) {
            EXPECT_EQ(editor->hoveredCurve(), -1);
        }
    }
    EXPECT_GE(tooltipClears.count(), int(std::size(cases)));
}

struct CurveCase {
    double scale;
    QPointF p;
    int curve;
};

// Curve numbers are 1 for white, 0 for black and -1 for none. The limit of five screen pixels is
// inclusive: 205 hits and 206 misses at scale 1, 210 hits and 212 misses at 0.5. The rows 150 and
// 450 lie halfway between control points, so no point takes the hover.
TEST_F(EdgeBlendEditorTest, CurveHitsReachFiveScreenPixelsAndWhiteWinsWhereTheCurvesMeet) {
    const CurveCase cases[] = {
        {1.0, {205, 150}, 1},  {1.0, {195, 150}, 1}, {1.0, {206, 150}, -1}, {1.0, {5, 150}, 0},
        {1.0, {-5, 450}, 0},   {1.0, {6, 450}, -1},  {1.0, {100, 150}, -1}, {0.5, {210, 150}, 1},
        {0.5, {212, 150}, -1}, {0.5, {-10, 150}, 0}, {0.5, {-12, 150}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("scale %1 at (%2, %3)").arg(c.scale).arg(c.p.x()).arg(c.p.y()).toStdString());
        zoom(c.scale);
        ASSERT_EQ(seen(c.p), c.p);
        hover(c.p);
        EXPECT_EQ(editor->hoveredPointUID(), std::wstring());
        EXPECT_EQ(editor->hoveredCurve(), c.curve);
    }

    // The white curve brought to 6 pixels from the black one: both tests answer white between them.
    for (Point<double, 2>* p : whites())
        p->x = 6;
    // The points were moved in the model behind the editor's back, so it has to read them again.
    editor->refreshControl(false);
    // At x 3 both curves are three pixels away and within reach; in the row of the points both
    // squares cover the spot too.
    hover(QPointF(3, 150));
    EXPECT_EQ(editor->hoveredCurve(), EdgeBlend::WhiteCurve);
    hover(QPointF(3, 300));
    EXPECT_EQ(editor->hoveredPointUID(), uidAt(QPointF(6, 300)));
}

struct SelectionStep {
    const char* what;
    QPointF at;
    Qt::KeyboardModifiers modifiers;
    std::vector<QPointF> selected;  // by position, after the release
    int selectedCurve;
};

// The steps build on one another: each starts from the selection the one before left, so their
// order is part of the test. Ctrl toggles a point, Shift only adds, and a click on a curve is the
// one action here that also sets selectedCurve.
TEST_F(EdgeBlendEditorTest, PressesSelectByPointCurveAndModifier) {
    const SelectionStep steps[] = {
        {"click on a point", W1, {}, {W1}, -1},
        {"Ctrl adds a point", B1, Qt::ControlModifier, {B1, W1}, -1},
        {"Ctrl on a selected point removes it", W1, Qt::ControlModifier, {B1}, -1},
        {"Shift adds a point", W1, Qt::ShiftModifier, {B1, W1}, -1},
        {"Shift adds another", W2, Qt::ShiftModifier, {B1, W1, W2}, -1},
        {"a plain click on a selected one leaves it alone", W2, {}, {W2}, -1},
        {"a click on the curve selects its points", QPointF(200, 150), {}, {W0, W1, W2}, 1},
        {"a click on the black curve", QPointF(0, 450), {}, {B0, B1, B2}, 0},
        {"a click on nothing clears", QPointF(400, 300), {}, {}, -1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        click(s.at, s.modifiers);
        EXPECT_EQ(selectedPositions(), sorted(s.selected));
        EXPECT_EQ(editor->selectedCurve(), s.selectedCurve);
    }
    // The press alone already selects; the current point is the one pressed.
    press(W1);
    EXPECT_EQ(editor->currentPointUID(), uidAt(W1));
    release(W1);
}

TEST_F(EdgeBlendEditorTest, RightPressOnEmptySpaceIsPassedOnAndAPointPressIsToo) {
    // Gives the first case a selection to clear: a right press on empty space drops it, though the
    // event is passed on.
    click(W1);
    struct Case {
        QPointF at;
        Qt::MouseButton button;
        bool accepted;
        std::vector<QPointF> selected;
    };
    const Case cases[] = {
        {QPointF(400, 300), Qt::RightButton, false, {}},
        {W2, Qt::RightButton, false, {W2}},
        {QPointF(400, 300), Qt::LeftButton, true, {}},
        {W0, Qt::LeftButton, true, {W0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("(%1, %2) button %3").arg(c.at.x()).arg(c.at.y()).arg(int(c.button)).toStdString());
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
        event.setButton(c.button);
        event.setButtons(c.button);
        event.setPos(c.at);
        event.setScenePos(editor->mapToScene(c.at));
        // Starts as accepted, so a false afterwards shows that the editor itself refused it.
        event.setAccepted(true);
        canvas.sendEvent(editor.get(), &event);
        EXPECT_EQ(event.isAccepted(), c.accepted);
        EXPECT_EQ(selectedPositions(), sorted(c.selected));
        QGraphicsSceneMouseEvent up(QEvent::GraphicsSceneMouseRelease);
        up.setButton(c.button);
        up.setPos(c.at);
        canvas.sendEvent(editor.get(), &up);
    }
}

TEST_F(EdgeBlendEditorTest, RubberBandSelectsThePointsInside) {
    // The band from (300, 250) to (-20, 320) covers y 250 to 320 and so only the middle points;
    // pulled to y 700 it takes in the lower ends, while W0 and B0 at y 0 stay out. The selection
    // follows the moves before the release, and the band may reach outside the image.
    press(QPointF(300, 250));
    moveTo(QPointF(-20, 320));
    EXPECT_EQ(selectedPositions(), sorted({W1, B1}));
    moveTo(QPointF(-20, 700));
    EXPECT_EQ(selectedPositions(), sorted({W1, W2, B1, B2}));
    release(QPointF(-20, 700));
    EXPECT_EQ(editor->selectedCurve(), -1);
}

// W1's hit square ends at +6, so the click at y 307 is no press on the point: what refuses it is
// the distance rule.
TEST_F(EdgeBlendEditorTest, AltClickAddsAPointOnTheCurveUnlessOneIsNear) {
    // Refused: the nearest curve sample lies within 10 pixels of W1.
    click(QPointF(200, 307), Qt::AltModifier);
    EXPECT_EQ(whites().size(), 3u);
    EXPECT_EQ(undoStack.count(), 0);

    click(W1);
    click(QPointF(203, 150), Qt::AltModifier);
    ASSERT_EQ(whites().size(), 4u);
    EXPECT_EQ(undoStack.count(), 1);
    EXPECT_EQ(undoStack.text(0), QString("Add Control Point"));
    // Between W0 and W1. The click at x 203 lands on the curve at x 200, and y is that of the
    // nearest sample, so only about 150.
    const QPointF added = whitePoint(1);
    EXPECT_EQ(added.x(), 200);
    EXPECT_NEAR(added.y(), 150, 6);
    const std::wstring uid = uidAt(added);
    EXPECT_TRUE(editor->getSelectedPoints().empty());

    undoStack.undo();
    EXPECT_EQ(whites().size(), 3u);
    undoStack.redo();
    ASSERT_EQ(whites().size(), 4u);
    // Redo must bring the point back under its first UID, or later commands that name it would
    // find nothing.
    EXPECT_EQ(uidAt(whitePoint(1)), uid);
    EXPECT_TRUE(pushFailures.empty());
}

// The move, undone after the delete, looks its points up by UID. If undoing the delete gave the
// restored points fresh UIDs, the second undo could not put W1 and B1 back.
TEST_F(EdgeBlendEditorTest, DeleteUndoKeepsTheUIDsThatAnEarlierMoveRecorded) {
    click(W1);
    click(B1, Qt::ControlModifier);
    const std::wstring w1 = uidAt(W1), b1 = uidAt(B1);
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(whitePoint(1), W1 + QPointF(1, 0));
    EXPECT_EQ(blackPoint(1), B1 + QPointF(1, 0));

    key(Qt::Key_Delete);
    ASSERT_EQ(whites().size(), 2u);
    ASSERT_EQ(blacks().size(), 2u);
    EXPECT_EQ(undoStack.count(), 2);

    undoStack.undo();  // the delete
    ASSERT_EQ(whites().size(), 3u);
    EXPECT_EQ(uidAt(W1 + QPointF(1, 0)), w1);
    EXPECT_EQ(uidAt(B1 + QPointF(1, 0)), b1);
    undoStack.undo();  // the move finds them by UID
    EXPECT_EQ(whitePoint(1), W1);
    EXPECT_EQ(blackPoint(1), B1);
    undoStack.redo();
    EXPECT_EQ(whitePoint(1), W1 + QPointF(1, 0));
    undoStack.redo();
    EXPECT_EQ(whites().size(), 2u);
    EXPECT_TRUE(pushFailures.empty());

    // An end alone is nothing to delete: it stays.
    click(W0);
    key(Qt::Key_Delete);
    EXPECT_EQ(whites().size(), 2u);
    EXPECT_EQ(whitePoint(0), W0);
}

namespace {

// Keeps what the undo commands ask the editor to delete.
class NamingEditor : public EdgeBlendGraphic {
public:
    using EdgeBlendGraphic::EdgeBlendGraphic;
    // Virtual, so the commands' calls arrive here; the log is written before the points and their
    // UIDs go.
    void deleteControlPoints(const UIDSet& uids) override {
        deleted.push_back(uids);
        EdgeBlendGraphic::deleteControlPoints(uids);
    }
    std::vector<UIDSet> deleted;
};

// A control point by its curve and its place on the curve.
struct Ref {
    // An index names a point only until the next addition or deletion on that curve; 0 is the
    // start and the last one the end.
    bool white;
    int index;
};

// The band as it stands: the model's points, where they lie and the editor's UIDs of them.
struct BandState {
    std::vector<Point<double, 2>*> whites, blacks;
    std::vector<QPointF> whitePlaces, blackPlaces;
    std::vector<std::wstring> whiteUIDs, blackUIDs;
};

// The editor over a band whose white curve has a second inner point: white W0, W1, Wn, W2 and
// black B0, B1, B2.
class EdgeBlendDeleteTest : public EdgeBlendEditorTest {
protected:
    // The base constructor has already built a plain editor, which goes before this one is made.
    // naming points at the object that editor owns. The Alt-click that adds Wn stays on the undo
    // stack, so tests here start with a count of 1.
    EdgeBlendDeleteTest() {
        editor.reset();
        auto made = std::make_unique<NamingEditor>(edgeBlend, view.get(), widget, &holder);
        naming = made.get();
        editor = std::move(made);
        wireUndo(editor.get());
        editor->setEdgeBlendSelected(true);
        click(QPointF(203, 450), Qt::AltModifier);
        EXPECT_EQ(whites().size(), 4u);
        EXPECT_EQ(undoStack.count(), 1);
    }

    QPointF place(Ref r) const { return r.white ? whitePoint(r.index) : blackPoint(r.index); }
    std::wstring uidOf(Ref r) const { return editor->curveUIDs(r.white ? 1 : 0).at(r.index); }
    /// Selects these points by clicking the first and Ctrl-clicking the others; with `exact`,
    /// the selection must be exactly they (points that lie apart).
    void select(const std::vector<Ref>& refs, bool exact = true) {
        std::vector<QPointF> places;
        for (Ref r : refs)
            places.push_back(place(r));
        // The plain first click replaces the old selection. All places are read beforehand; with
        // points close together a Ctrl-click may hit one already selected and take it out again,
        // which is why random picks pass exact = false.
        for (std::size_t i = 0; i < places.size(); ++i)
            click(places[i], i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier);
        if (exact) {
            EXPECT_EQ(selectedPositions(), sorted(places));
        }
    }
    BandState state() const {
        BandState now{whites(), blacks(), {}, {}, editor->curveUIDs(1), editor->curveUIDs(0)};
        for (const Point<double, 2>* p : now.whites)
            now.whitePlaces.push_back(q(*p));
        for (const Point<double, 2>* p : now.blacks)
            now.blackPlaces.push_back(q(*p));
        return now;
    }
    /// The same points at the same places under the same UIDs, the same model ends.
    static void expectSame(const BandState& now, const BandState& was) {
        EXPECT_EQ(now.whitePlaces, was.whitePlaces);
        EXPECT_EQ(now.blackPlaces, was.blackPlaces);
        EXPECT_EQ(now.whiteUIDs, was.whiteUIDs);
        EXPECT_EQ(now.blackUIDs, was.blackUIDs);
        ASSERT_FALSE(now.whites.empty());
        ASSERT_FALSE(now.blacks.empty());
        // Pointers are compared for the ends only, which no deletion removes; an inner point may
        // come back as a new object under its old UID.
        EXPECT_EQ(now.whites.front(), was.whites.front());
        EXPECT_EQ(now.whites.back(), was.whites.back());
        EXPECT_EQ(now.blacks.front(), was.blacks.front());
        EXPECT_EQ(now.blacks.back(), was.blacks.back());
    }
    /// Every UID of the editor's points names one point only.
    void expectUIDsApart() const {
        std::vector<std::wstring> uids = editor->curveUIDs(0);
        const std::vector<std::wstring> white = editor->curveUIDs(1);
        uids.insert(uids.end(), white.begin(), white.end());
        // Sorting brings equal UIDs side by side for adjacent_find; the size check below catches a
        // point that has no UID.
        std::sort(uids.begin(), uids.end());
        EXPECT_EQ(std::adjacent_find(uids.begin(), uids.end()), uids.end()) << "a UID names two points";
        EXPECT_EQ(uids.size(), whites().size() + blacks().size());
    }

    NamingEditor* naming = nullptr;
};

struct DeleteCase {
    const char* name;
    std::vector<Ref> selected;
    std::vector<Ref> named;  // none: nothing is pushed
};

}  // namespace

// Ends in the selection are skipped, not refused: with w1, wn and w0 selected the command names w1
// and wn. With ends alone there is no command at all, but the selection is cleared. Each case
// undoes all it did, so the next one starts from the same band.
TEST_F(EdgeBlendDeleteTest, ADeletionNamesOnlyInnerPointsAndWithoutAnyPushesNothing) {
    const Ref w0{true, 0}, w1{true, 1}, wn{true, 2}, w2{true, 3};
    const Ref b0{false, 0}, b1{false, 1}, b2{false, 2};
    const DeleteCase cases[] = {
        {"both white inner points and the white start", {w1, wn, w0}, {w1, wn}},
        {"a white and a black inner point and both black ends", {w1, b1, b0, b2}, {w1, b1}},
        {"one end", {w0}, {}},
        {"all four ends", {w0, w2, b0, b2}, {}},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BandState before = state();
        // An earlier move of the inner points, which its undo finds again by UID.
        select({w1, wn, b1});
        key(Qt::Key_Down, Qt::ControlModifier);
        const BandState moved = state();
        ASSERT_EQ(moved.whitePlaces[1], before.whitePlaces[1] + QPointF(0, 1));
        const int count = undoStack.count();

        IProjectorGraphic::UIDSet named;
        int whitesNamed = 0;
        for (Ref r : c.named) {
            named.insert(uidOf(r));
            whitesNamed += r.white;
        }
        select(c.selected);
        naming->deleted.clear();
        undoLog.clear();
        key(Qt::Key_Delete);

        if (named.empty()) {
            EXPECT_TRUE(undoLog.empty());
            EXPECT_EQ(undoStack.count(), count);
            EXPECT_TRUE(editor->getSelectedPoints().empty());
            EXPECT_TRUE(naming->deleted.empty());
            expectSame(state(), moved);
        } else {
            EXPECT_EQ(undoLog, std::vector<QString>{"push Delete Control Points"});
            EXPECT_EQ(undoStack.count(), count + 1);
            EXPECT_EQ(naming->deleted, std::vector<IProjectorGraphic::UIDSet>{named});
            // For w1 and b1: one white named, so 4 - 1 = 3 whites and 3 - (2 - 1) = 2 blacks are
            // left.
            const std::size_t whitesLeft = 4 - whitesNamed;
            const std::size_t blacksLeft = 3 - (c.named.size() - whitesNamed);
            EXPECT_EQ(whites().size(), whitesLeft);
            EXPECT_EQ(blacks().size(), blacksLeft);

            undoStack.undo();
            expectSame(state(), moved);
            undoStack.redo();
            EXPECT_EQ(whites().size(), whitesLeft);
            EXPECT_EQ(blacks().size(), blacksLeft);
            // Redo asks for the same set again, by the UIDs the undo restored.
            EXPECT_EQ(naming->deleted, (std::vector<IProjectorGraphic::UIDSet>{named, named}));
            undoStack.undo();
            expectSame(state(), moved);
        }
        expectUIDsApart();
        undoStack.undo();  // the move
        expectSame(state(), before);
        undoStack.redo();
        expectSame(state(), moved);
        undoStack.undo();
        EXPECT_TRUE(pushFailures.empty());
    }
}

// Rounds of moves, additions and deletions of any mix of points, undone and redone in turn:
// every UID stays the name of one point.
TEST_F(EdgeBlendDeleteTest, RoundsOfEditsUndosAndRedosKeepEveryUIDOnOnePoint) {
    // A fixed seed and a plain remainder give the same rounds everywhere; the output of the
    // standard distributions differs between libraries.
    std::mt19937 random(78);
    const auto any = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    const int arrows[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        // Takes each point with a chance of one half. An empty pick would leave the old selection
        // in place, so the start of either curve stands in.
        const auto pick = [&] {
            std::vector<Ref> refs;
            for (int i = 0; i < static_cast<int>(whites().size()); ++i)
                if (any(2))
                    refs.push_back({true, i});
            for (int i = 0; i < static_cast<int>(blacks().size()); ++i)
                if (any(2))
                    refs.push_back({false, i});
            if (refs.empty())
                refs.push_back({any(2) == 0, 0});
            return refs;
        };
        // The points wander: two may come near enough for one click to hit the other.
        select(pick(), false);
        key(arrows[any(4)], Qt::ControlModifier);
        if (any(3) == 0)
            click(QPointF(203, 60 + any(480)), Qt::AltModifier);
        select(pick(), false);
        key(Qt::Key_Delete);
        // Zero to two undos and perhaps a redo leave the stack at varying depths; the next push
        // then discards the commands still undone.
        for (int undo = any(3); undo > 0; --undo)
            undoStack.undo();
        if (any(2))
            undoStack.redo();
        expectUIDsApart();
        ASSERT_TRUE(pushFailures.empty()) << pushFailures.front().toStdString();
    }
    while (undoStack.canUndo()) {
        undoStack.undo();
        expectUIDsApart();
    }
    EXPECT_EQ(whites().size(), 3u);
    EXPECT_EQ(whitePoint(1), W1);
    EXPECT_TRUE(pushFailures.empty());
}

TEST_F(EdgeBlendEditorTest, ADragIsOneUndoMovementOfOneMoveThatUndoTakesBack) {
    drag(W1, W1 + QPointF(30, 20));
    EXPECT_EQ(whitePoint(1), W1 + QPointF(30, 20));
    EXPECT_EQ(undoLog, (std::vector<QString>{"begin Undo Movement", "push Move Control Points", "end"}));
    ASSERT_EQ(undoStack.count(), 1);
    EXPECT_EQ(undoStack.text(0), QString("Undo Movement"));
    undoStack.undo();
    EXPECT_EQ(whitePoint(1), W1);
    undoStack.redo();
    EXPECT_EQ(whitePoint(1), W1 + QPointF(30, 20));

    // A click without movement opens no macro.
    undoLog.clear();
    click(W2);
    EXPECT_TRUE(undoLog.empty());
}

// The command has to record the step that was really made. The snap turns (3, 40) into (0, 40);
// taking back the requested step from there would leave W0 at (-3, 0).
TEST_F(EdgeBlendEditorTest, UndoOfADragTheEndRulesShortenedRestoresThePoints) {
    // Snapped onto the left edge, then a black end held on the bottom edge.
    const struct {
        QPointF from, to;
        bool white;
        int index;
        QPointF landed;
    } cases[] = {{W0, QPointF(3, 40), true, 0, QPointF(0, 40)}, {B2, QPointF(20, 700), false, 2, QPointF(20, 600)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.white ? "snapped" : "held");
        drag(c.from, c.to);
        EXPECT_EQ(c.white ? whitePoint(c.index) : blackPoint(c.index), c.landed);
        undoStack.undo();
        EXPECT_EQ(c.white ? whitePoint(c.index) : blackPoint(c.index), c.from);
        undoStack.redo();
        EXPECT_EQ(c.white ? whitePoint(c.index) : blackPoint(c.index), c.landed);
        undoStack.undo();
    }
}

struct SnapCase {
    const char* what;
    double scale;
    QPointF to;
    QPointF landed;
};

// Each axis snaps by itself, so (3, 597) goes to the corner (0, 600). Five screen pixels are ten
// blend pixels at zoom 1/2, and the limit is exclusive there: 8 snaps and 10 does not.
TEST_F(EdgeBlendEditorTest, WhiteEndsSnapOntoTheImageEdgesWithinFiveScreenPixels) {
    const SnapCase cases[] = {
        {"left", 1.0, {4, 100}, {0, 100}},
        {"right", 1.0, {796, 100}, {800, 100}},
        {"corner", 1.0, {3, 597}, {0, 600}},
        {"top", 1.0, {300, 4}, {300, 0}},
        {"none", 1.0, {8, 100}, {8, 100}},
        {"none at zoom 1/2 is far", 0.5, {10, 100}, {10, 100}},
        {"left at zoom 1/2", 0.5, {8, 100}, {0, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zoom(c.scale);
        ASSERT_EQ(seen(c.to), c.to);
        drag(W0, c.to);
        EXPECT_EQ(whitePoint(0), c.landed);
        undoStack.undo();
        ASSERT_EQ(whitePoint(0), W0);
    }
}

struct BorderCase {
    const char* what;
    QPointF start;  // the first black point is put here first
    QPointF step;   // the drag
    QPointF landed;
};

// The drag grabs B1, but the black start decides how far the selection goes. With the start at (0,
// 100) and a step of (0, -150), only (0, -100) is possible, so B1 ends at (0, 200). From the
// corner a step of (50, 30) keeps its downward part alone, while (50, 0) runs along the top.
TEST_F(EdgeBlendEditorTest, BlackEndsStayOnTheirEdgeAndTheWholeSelectionStopsWithThem) {
    const BorderCase cases[] = {
        {"corner along the top", {0, 0}, {50, 30}, {0, 30}},
        {"corner along the top edge", {0, 0}, {50, 0}, {50, 0}},
        {"left edge slides down only", {0, 100}, {40, 20}, {0, 120}},
        {"left edge stops at the top", {0, 100}, {0, -150}, {0, 0}},
        {"top edge slides along it only", {300, 0}, {-40, 25}, {260, 0}},
        {"top edge stops at the corner", {300, 0}, {-400, 0}, {0, 0}},
        {"on no edge stays", {10, 100}, {30, 30}, {10, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        *blacks().at(0) = {c.start.x(), c.start.y()};
        // The start point was written into the model without a command; the refresh makes the
        // editor take it up, and undo later returns to this place.
        editor->refreshControl(false);
        click(c.start);
        click(B1, Qt::ControlModifier);
        ASSERT_EQ(selectedPositions(), sorted({c.start, B1}));
        drag(B1, B1 + c.step);
        EXPECT_EQ(blackPoint(0), c.landed);
        EXPECT_EQ(blackPoint(1), B1 + (c.landed - c.start));
        undoStack.undo();
        EXPECT_EQ(blackPoint(0), c.start);
        EXPECT_EQ(blackPoint(1), B1);
    }
}

struct KeyCase {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    QPointF w1;  // where W1 lies afterwards
};

// Steps are 1 pixel with Ctrl, 0.1 with Ctrl+Shift and 10 with Alt. Each is undone before the
// next, so all start from W1; 199.9 has no exact double, hence the tolerance.
TEST_F(EdgeBlendEditorTest, CtrlShiftAndAltArrowsMoveTheSelection) {
    const KeyCase cases[] = {
        {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, {199, 300}},
        {"Ctrl+Shift+Left", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, {199.9, 300}},
        {"Alt+Left", Qt::Key_Left, Qt::AltModifier, {190, 300}},
        {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, {200, 301}},
        {"Alt+Up", Qt::Key_Up, Qt::AltModifier, {200, 290}},
    };
    click(W1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        key(c.key, c.modifiers);
        EXPECT_NEAR(whitePoint(1).x(), c.w1.x(), 1e-9);
        EXPECT_NEAR(whitePoint(1).y(), c.w1.y(), 1e-9);
        EXPECT_EQ(undoStack.text(undoStack.count() - 1), QString("Move Control Points"));
        undoStack.undo();
        EXPECT_EQ(whitePoint(1), W1);
    }
    // The black end on the corner keeps to its edges under the keys as under the mouse.
    click(B0);
    // Ten to the left would leave the image, so the corner point stays; downwards it slides along
    // the left edge.
    key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(blackPoint(0), B0);
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(blackPoint(0), QPointF(0, 10));
}

// The step goes to a neighbour on the curve that lies in the direction of the key, and without one
// the selection stays. Shift keeps what is selected and adds the new current point. Nothing moves
// in the model, so the undo stack stays empty.
TEST_F(EdgeBlendEditorTest, PlainArrowsWalkAlongTheCurve) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::vector<QPointF> selected;
        QPointF current;
    } steps[] = {
        {Qt::Key_Left, {}, {W1}, W1},  // the curve runs downwards: no neighbour to the left
        {Qt::Key_Up, {}, {W0}, W0},
        {Qt::Key_Up, {}, {W0}, W0},  // at the end of the curve the step stays there
        {Qt::Key_Down, Qt::ShiftModifier, {W0, W1}, W1},
        {Qt::Key_Down, Qt::ShiftModifier, {W0, W1, W2}, W2},
        {Qt::Key_Down, {}, {W2}, W2},
    };
    click(W1);
    for (const auto& s : steps) {
        SCOPED_TRACE(QString("key %1 modifiers %2").arg(s.key).arg(int(s.modifiers)).toStdString());
        key(s.key, s.modifiers);
        EXPECT_EQ(selectedPositions(), sorted(s.selected));
        EXPECT_EQ(editor->currentPointUID(), uidAt(s.current));
    }
    EXPECT_EQ(undoStack.count(), 0);
}

// A refused key event goes on to whatever lies behind the editor. The pair C and Ctrl+C shows that
// the modifier decides, and Ctrl+X that not every clipboard key is let through.
TEST_F(EdgeBlendEditorTest, ReturnEnterAndCopyPasteGoOnToTheWidget) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool accepted;
    } cases[] = {{Qt::Key_Return, {}, false},
                 {Qt::Key_Enter, {}, false},
                 {Qt::Key_C, Qt::ControlModifier, false},
                 {Qt::Key_V, Qt::ControlModifier, false},
                 {Qt::Key_C, {}, true},
                 {Qt::Key_X, Qt::ControlModifier, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        event.setAccepted(true);
        canvas.sendEvent(editor.get(), &event);
        EXPECT_EQ(event.isAccepted(), c.accepted);
    }
}

TEST_F(EdgeBlendEditorTest, RefreshKeepsEveryUIDAndClearsTheSelection) {
    const auto white = editor->curveUIDs(EdgeBlend::WhiteCurve);
    const auto black = editor->curveUIDs(EdgeBlend::BlackCurve);
    click(W1);
    whites().at(1)->x = 250;
    editor->refreshControl(false);
    EXPECT_EQ(editor->curveUIDs(EdgeBlend::WhiteCurve), white);
    EXPECT_EQ(editor->curveUIDs(EdgeBlend::BlackCurve), black);
    EXPECT_TRUE(editor->getSelectedPoints().empty());
    // white[1] is the UID from before the refresh and now leads to the new position. index holds
    // the number of the curve here, not the point's place on it, and t reaches 1.0 at the curve's
    // end.
    EXPECT_EQ(editor->getPointInformation(white[1]).position.x, 250);
    EXPECT_EQ(editor->getPointInformation(white[1]).index, EdgeBlend::WhiteCurve);
    EXPECT_EQ(editor->getPointInformation(black[2]).t, 1.0);

    try {
        editor->getPointInformation(L"no such point");
        ADD_FAILURE() << "no exception";
    } catch (const PlyraException& e) {
        EXPECT_EQ(e.getMessage(), L"A point with a matching UID could not be found");
    }
}

namespace {

// An edge blend whose white points come from a curve the edge blend does not hold.
class StrayCurveEdgeBlend : public EdgeBlend {
public:
    // The two points lie in stray alone. An editor that reads the white points through
    // getWhiteCurve() gets them, but the edge blend finds them on neither of its own curves.
    StrayCurveEdgeBlend() : EdgeBlend(kWidth, kHeight) {
        stray.addPoint(0.0, {1, 1});
        stray.addPoint(1.0, {2, 2});
    }
    MaskCurve* getWhiteCurve() const override { return &stray; }
    mutable MaskCurve stray;
};

}  // namespace

TEST_F(EdgeBlendEditorTest, APointOnNoCurveOfTheEdgeBlendIsRefused) {
    StrayCurveEdgeBlend stray;
    try {
        EdgeBlendGraphic graphic(&stray, view.get(), widget, &holder);
        ADD_FAILURE() << "no exception";
    } catch (const PlyraException& e) {
        EXPECT_EQ(e.getMessage(), L"Point not found on any curve in the blend");
    }
}

TEST_F(EdgeBlendEditorTest, TheBandIsPickedWithinTwentyFivePixelsOfIt) {
    const QPainterPath area = editor->blendArea();
    EXPECT_TRUE(area.contains(QPointF(100, 300)));
    EXPECT_TRUE(area.contains(QPointF(220, 300)));
    EXPECT_FALSE(area.contains(QPointF(230, 300)));
    EXPECT_FALSE(area.contains(QPointF(400, 300)));
}

namespace {

// The editor's picture of the blend pixels (x0, y0)..(x0 + 20, y0 + 20) at ten image pixels each.
QImage renderAround(QGraphicsScene& scene, QGraphicsItem* item, QPointF topLeft) {
    // Ten image pixels stand for one blend pixel: pixel (px, py) shows topLeft + (px / 10, py /
    // 10), so (100, 100) is the middle of the cut-out. The green ground is a colour no check
    // expects of the editor's drawing, which tells an untouched pixel from a painted one.
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(QColor(60, 120, 60));
    QPainter painter(&image);
    scene.render(&painter, QRectF(0, 0, 200, 200), QRectF(item->mapToScene(topLeft), QSizeF(20, 20)));
    return image;
}

}  // namespace

TEST_F(EdgeBlendEditorTest, CurvesAndPointsAreDrawnInTheirColours) {
    widget->hide();
    // Not selected: the white curve light blue, the black curve white, no points.
    editor->setEdgeBlendSelected(false);
    QImage image = renderAround(canvas, editor.get(), QPointF(190, 140));
    EXPECT_EQ(image.pixelColor(100, 100), QColor(111, 154, 211));
    image = renderAround(canvas, editor.get(), QPointF(-10, 140));
    EXPECT_EQ(image.pixelColor(100, 100), QColor(255, 255, 255));

    // Selected: plain black curves; a white middle point of radius 3.5, a black end square of 7.
    editor->setEdgeBlendSelected(true);
    image = renderAround(canvas, editor.get(), QPointF(190, 140));
    EXPECT_EQ(image.pixelColor(100, 100), QColor(0, 0, 0));
    image = renderAround(canvas, editor.get(), QPointF(190, 290));
    // Blend x 202.5 lies inside the radius of 3.5 around W1; the next pixel checked, at 204.5,
    // lies outside.
    EXPECT_EQ(image.pixelColor(125, 100), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(100 + 45, 100), QColor(60, 120, 60));
    image = renderAround(canvas, editor.get(), QPointF(-10, 590));
    // Pixel (75, 75) is blend (-2.5, 597.5), inside the square; x 65 is -3.5 and 55 is -4.5, both
    // left of its start.
    EXPECT_EQ(image.pixelColor(75, 75), QColor(0, 0, 0));
    // Left and top are truncated toward zero: the square starts at x -3, not -4.
    EXPECT_EQ(image.pixelColor(65, 75), QColor(60, 120, 60));
    EXPECT_EQ(image.pixelColor(55, 75), QColor(60, 120, 60));

    // The curve clicked on, with focus: orange over a black outline.
    click(QPointF(200, 150));
    ASSERT_TRUE(editor->hasFocus());
    image = renderAround(canvas, editor.get(), QPointF(190, 140));
    EXPECT_EQ(image.pixelColor(100, 100), QColor(255, 192, 0));
    // 1.3 blend pixels beside the middle of the line, where the outline shows past the orange.
    EXPECT_EQ(image.pixelColor(100 + 13, 100), QColor(0, 0, 0));
}

TEST_F(EdgeBlendEditorTest, AStraightBandIsLabelledWithItsShareAndWidth) {
    // The share is the white curve's distance over the height: 240 / 1920 = 12.5 % and 20 / 1920 =
    // 1.0 %. The cases fit a lower limit of 20 screen pixels: 240 at scale 0.1 is 24 and labelled,
    // at 1/18 it is 13.3 and bare, and 19 at scale 1 is bare as well.
    EdgeBlend horizontal(1000, 1920);
    horizontal.setInitialCurves({500, 5}, {3, 3});  // black on the top edge
    const struct {
        double scale;
        double whiteY;
        QStringList texts;
    } cases[] = {
        {1.0, 240, {"12.5%", "240 pixels"}}, {0.1, 240, {"12.5%", "240 pixels"}}, {1.0 / 18, 240, {}}, {1.0, 19, {}},
        {1.0, 20, {"1.0%", "20 pixels"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("scale %1 white at %2").arg(c.scale).arg(c.whiteY).toStdString());
        for (Point<double, 2>* p : horizontal.getWhiteCtrlPts())
            p->y = c.whiteY;
        zoom(c.scale);
        // Built after the points and the zoom are set, and without widget or parent: paint() is
        // called directly, outside a scene.
        EdgeBlendGraphic graphic(&horizontal, view.get(), nullptr, nullptr);
        graphic.setEdgeBlendSelected(true);
        TextDevice device;
        {
            QPainter painter(&device);
            QStyleOptionGraphicsItem option;
            graphic.paint(&painter, &option, nullptr);
        }
        EXPECT_EQ(device.engine.texts, c.texts);
    }
}

namespace {

// The widget's set joins a configuration, so that the editor's changes take its blend lock.
class EdgeBlendEditStress : public EdgeBlendEditorTest {
protected:
    EdgeBlendEditStress() { widget->getSet()->setInterSet(configuration.getInterSet()); }
    // configuration belongs to this class and is destroyed before the base fixture's widget, so
    // the widget's set must let go of it first.
    ~EdgeBlendEditStress() override { widget->getSet()->setInterSet({}); }

    PlyraControl::Configuration configuration;
};

}  // namespace

// The blend calculation and the renderers read the control points on their threads under the
// configuration's blend lock while the editor drags, adds, deletes, undoes and redoes on the UI
// thread: every read sees whole points on the curves' edges and within the blend.
TEST_F(EdgeBlendEditStress, ReadersUnderTheBlendLockSeeWholeCurvesWhileTheEditorEdits) {
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done.load()) {
            // Held for a whole pass, so an edit cannot come between reading the list of points and
            // following its pointers.
            const std::lock_guard<CriticalSectionLock> held(*configuration.getBlendLock());
            for (int i = 0; i < blend->getNumEdgeBlends(); ++i) {
                const EdgeBlend* e = blend->getEdgeBlend(i);
                // The range test is written as a negation so that NaN counts as bad; the margin of
                // 100 leaves room for points dragged past the image.
                for (const auto& points : {e->getWhiteCtrlPts(), e->getBlackCtrlPts()})
                    for (const Point<double, 2>* p : points)
                        if (!(p->x >= -100 && p->x <= kWidth + 100 && p->y >= -100 && p->y <= kHeight + 100))
                            ++bad;
                if (!std::isfinite(e->evalWhite(0.5).x) || !std::isfinite(e->evalBlack(0.5).y))
                    ++bad;
            }
            ++reads;
        }
    });
    // The edits start once the reader has had its first look, so that they overlap its reads.
    for (int spin = 0; reads.load() == 0 && spin < 100000000; ++spin)
        std::this_thread::yield();

    const int rounds = 25;
    // A round pushes a drag, an added point and a deletion, hence index 3. whitePoint(1) is the
    // added point, at about y 150, ahead of W1. The five stack calls end at index 0 with the three
    // first points. The drag goes two pixels down, so it pushes a command even where round % 3 is
    // 0.
    for (int round = 0; round < rounds; ++round) {
        drag(W1, W1 + QPointF(round % 3, 2));
        click(QPointF(203, 150), Qt::AltModifier);
        click(whitePoint(1));
        key(Qt::Key_Delete);
        EXPECT_EQ(undoStack.index(), 3);
        EXPECT_EQ(whites().size(), 3u);
        undoStack.undo();
        EXPECT_EQ(whites().size(), 4u);
        undoStack.undo();
        undoStack.redo();
        undoStack.undo();
        undoStack.undo();
    }
    done = true;
    reader.join();

    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(bad.load(), 0);
    EXPECT_TRUE(pushFailures.empty());
    EXPECT_EQ(whites().size(), 3u);
    EXPECT_EQ(whitePoint(1), W1);
}

namespace {

// The widget's own blend layer holds the editors: a left and a right edge blend in manual blend.
class EdgeBlendInLayerTest : public EdgeBlendEditStress {
protected:
    // The base fixture's editor goes, so at() and hover() cannot be used here and onWidget() takes
    // their place. The second edge blend is added before updateBlend(), which gives the layer an
    // editor for each of the two.
    EdgeBlendInLayerTest() {
        editor.reset();
        configuration.setBlendMode(BlendModeManual);
        canvas.setEnabledLayer(ProjectorLayer::Blend);
        auto right = std::make_unique<EdgeBlend>(kWidth, kHeight);
        right->setInitialCurves({795, 300}, {3, 3});
        rightBlend = right.get();
        blend->addEdgeBlend(std::move(right));
        layer = dynamic_cast<BlendLayer*>(widget->getLayer(ProjectorLayer::Blend));
        layer->updateBlend();
    }
    EdgeBlendGraphic* editorOf(const EdgeBlend* e) const {
        for (EdgeBlendGraphic* graphic : layer->getEdgeBlendGraphics())
            if (graphic->getEdgeBlend() == e)
                return graphic;
        return nullptr;
    }
    QPoint onWidget(QPointF p) const { return view->mapFromScene(widget->mapToScene(p)); }

    EdgeBlend* rightBlend = nullptr;
    BlendLayer* layer = nullptr;
};

}  // namespace

TEST_F(EdgeBlendInLayerTest, AClickOutsideTheSelectedBandSelectsTheEdgeBlendUnderItThroughTheLayer) {
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->getEdgeBlendGraphics().size(), 2u);
    EdgeBlendGraphic* left = editorOf(edgeBlend);
    EdgeBlendGraphic* right = editorOf(rightBlend);
    ASSERT_TRUE(left && right);
    ASSERT_TRUE(left->isVisible() && right->isVisible());
    // Starts from the right one, so that the second click has to change the selection.
    layer->selectEdgeBlend(right);
    view->centerOn(widget->mapToScene(QPointF(400, 300)));

    // Inside the right band nothing changes; in the left band, away from its curves, the left
    // edge blend becomes the selected one.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onWidget(QPointF(700, 300)));
    EXPECT_TRUE(right->isEdgeBlendSelected());
    EXPECT_FALSE(left->isEdgeBlendSelected());
    // x 100 is a hundred pixels from either curve of the left band, so the press hits no point or
    // curve, only the band's area.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onWidget(QPointF(100, 300)));
    EXPECT_TRUE(left->isEdgeBlendSelected());
    EXPECT_FALSE(right->isEdgeBlendSelected());
    EXPECT_EQ(left->zValue(), 1);

    // A drag of the selected editor's point reaches the undo stack through the layer's signals.
    undoStack.clear();
    const QPointF w1(200, 300);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, onWidget(w1));
    // QTest::mouseMove() takes no button, so a move with the left button held is built by hand.
    QMouseEvent move(QEvent::MouseMove, QPointF(onWidget(w1 + QPointF(20, 10))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onWidget(w1 + QPointF(20, 10)));
    EXPECT_EQ(q(*edgeBlend->getWhiteCtrlPts().at(1)), w1 + QPointF(20, 10));
    ASSERT_EQ(undoStack.count(), 1);
    undoStack.undo();
    EXPECT_EQ(q(*edgeBlend->getWhiteCtrlPts().at(1)), w1);
}

TEST_F(EdgeBlendInLayerTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    view->resize(1000, 720);
    view->setTransform(QTransform::fromScale(1.0, 1.0));
    view->centerOn(widget->mapToScene(QPointF(400, 300)));
    // The left edge blend selected, its middle white point picked and the black curve clicked.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onWidget(QPointF(100, 300)));
    // The order matters: a click on the black curve replaces the selection, and Shift then adds W1
    // to the three black points.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onWidget(QPointF(0, 450)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, onWidget(QPointF(200, 300)));
    EXPECT_FALSE(PlyraTest::takeScreenshot(view.get(), folder, "EdgeBlendEditor", {}).isNull());
}
