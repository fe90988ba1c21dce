/*
 * Drives the mask editor through simulated mouse, key and focus input on a 1920 x 1080 raster,
 * then compares selection, point positions, overlay pixels and undo commands with expected values.
 * Points are numbered around the outline: even indexes are the corners 0, 2, 4 and 6, odd ones the
 * edge midpoints, and the curves 0 to 3 are the top, right, bottom and left edges. Input mostly
 * goes through the fixture's view helpers; some cases send events straight to the editor to bypass
 * the view. Edits land on the fixture's undo stack, while a separate log records the order of
 * begin, push and end. Several cases share one scene within a test, so each relies on the state
 * the previous case left or restored.
 */
#include "PlyraMain/canvas/MaskGraphic.h"
#include "PlyraMain/canvas/MaskLayer.h"
#include "PlyraMain/canvas/WarpGraphic.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/blend/MaskCurve.h"
#include "MaskTestSupport.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QUndoCommand>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace MaskTesting;

class MaskEditorTest : public MaskWorld {
protected:
    MaskGraphic* editor() const { return editorOf(); }
    std::vector<int> selected() const { return editor()->selectedIndexes(); }
    // Goes through at(), so an index past the last point throws instead of reading out of range.
    // Adding or deleting a point shifts the indexes behind it, so keep the UID, not the index,
    // across an edit.
    std::wstring uid(int i) const { return editor()->pointUIDs().at(i); }
    /// The texts of the commands a macro on the stack holds.
    std::vector<QString> childTexts(int index) const {
        std::vector<QString> texts;
        // QUndoStack::command returns null for an index outside the stack; the loop then does not
        // run and the result is empty.
        const QUndoCommand* macro = undoStack.command(index);
        for (int i = 0; macro && i < macro->childCount(); ++i)
            texts.push_back(macro->child(i)->text());
        return texts;
    }
};

// One action and the state expected right after it. A selectedCurve of -1 means that no curve is
// selected.
struct SelectionStep {
    const char* what;
    std::function<void()> act;
    std::vector<int> selected;
    int selectedCurve;
};

}  // namespace

TEST_F(MaskEditorTest, PointsBelongToTheCurveTheyStartWithTheirParameter) {
    ASSERT_EQ(points().size(), 8u);
    const struct {
        // A corner is the end of one curve and the start of the next, and it is reported for the
        // one it starts: point 2 is curve 1 at t = 0, not curve 0 at t = 1.
        int point, curve;
        double t;
    } cases[] = {{0, 0, 0.0}, {1, 0, 0.5}, {2, 1, 0.0}, {3, 1, 0.5}, {4, 2, 0.0}, {6, 3, 0.0}, {7, 3, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        const auto info = editor()->getPointInformation(uid(c.point));
        EXPECT_EQ(info.index, c.curve);
        EXPECT_EQ(info.t, c.t);
        EXPECT_EQ(q(info.position), point(c.point));
    }
    // The bounds of an outline on the raster's edges are the raster.
    EXPECT_EQ(editor()->calculatedBounds(), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(widget->getContentBounds(), QRectF(0, 0, 1920, 1080));
    try {
        editor()->getPointInformation(L"no such point");
        ADD_FAILURE() << "no exception";
    } catch (const PlyraException& e) {
        EXPECT_EQ(e.getExceptionType(), PlyraException::GeneralError);
        EXPECT_EQ(e.getMessage(), L"A point with a matching UID could not be found");
    }
}

TEST_F(MaskEditorTest, SelectionFollowsClicksModifiersKeysAndTheBand) {
    // Builds an action to run later, so the position and modifiers are captured by value; the
    // arguments are gone by the time the step runs.
    const auto clickAt = [this](QPointF p, Qt::KeyboardModifiers m = {}) { return [this, p, m] { click(p, m); }; };
    // Straight to the editor, so that no press of the view gives it the focus first.
    const auto band = [this] {
        editor()->clearFocus();
        // An ASSERT inside a lambda only leaves the lambda. A failure here skips the band, and the
        // step loop still goes on to its own checks.
        ASSERT_FALSE(editor()->hasFocus());
        const auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
            QGraphicsSceneMouseEvent event(type);
            // A Qt move event has no button that caused it, only the buttons held down, so
            // button() is NoButton while buttons() still carries the left one. The release is the
            // reverse: it names the left button and holds none.
            event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
            event.setButtons(buttons);
            event.setPos(p);
            event.setScenePos(editor()->mapToScene(p));
            event.setLastPos(p);
            canvas.sendEvent(editor(), &event);
        };
        // The rectangle from (500, 400) to (1000, 1100) holds only point 5 at (960, 1080). Its
        // neighbours on the bottom edge, points 4 and 6, lie at x = 1920 and x = 0.
        send(QEvent::GraphicsSceneMousePress, QPointF(500, 400), Qt::LeftButton);
        send(QEvent::GraphicsSceneMouseMove, QPointF(1000, 1100), Qt::LeftButton);
        // Checked before the release, so it is the press or the move that has to take the focus.
        EXPECT_TRUE(editor()->hasFocus());
        send(QEvent::GraphicsSceneMouseRelease, QPointF(1000, 1100), {});
    };
    // The steps form a chain: each starts from the selection the one before left, so they can't be
    // reordered or run singly. For example, Right takes {1} to {2}, Down takes that to {3}, and
    // Shift+Down extends it to {3, 4}. The Shift+click from 6 to 1 passes the end of the
    // numbering: 6, 7, 0, 1.
    const SelectionStep steps[] = {
        {"a click on point 3", clickAt(P3), {3}, -1},
        {"Shift+click on the active point selects all", clickAt(P3, Qt::ShiftModifier), {0, 1, 2, 3, 4, 5, 6, 7}, -1},
        {"a click on point 6", clickAt(P6), {6}, -1},
        {"Shift+click from point 6 to point 1 runs around the outline",
         clickAt(P1, Qt::ShiftModifier),
         {0, 1, 6, 7},
         -1},
        {"a click on point 2", clickAt(P2), {2}, -1},
        {"Ctrl+click adds point 3", clickAt(P3, Qt::ControlModifier), {2, 3}, -1},
        {"Ctrl+click adds point 4", clickAt(P4, Qt::ControlModifier), {2, 3, 4}, -1},
        {"a press on one of three keeps the three", [this] { press(P3); }, {2, 3, 4}, -1},
        {"its release without movement leaves it alone", [this] { release(P3); }, {3}, -1},
        {"Ctrl+click on a selected point removes it", clickAt(P3, Qt::ControlModifier), {}, -1},
        {"a click on the right curve selects its points and the corner ending it",
         clickAt(QPointF(1920, 270)),
         {2, 3, 4},
         1},
        {"a click on point 1", clickAt(P1), {1}, -1},
        {"Right alone selects the neighbour to the right", [this] { key(Qt::Key_Right); }, {2}, -1},
        {"Down walks on along the right edge", [this] { key(Qt::Key_Down); }, {3}, -1},
        {"Shift+Down adds the next one", [this] { key(Qt::Key_Down, Qt::ShiftModifier); }, {3, 4}, -1},
        {"a click on nothing clears", clickAt(QPointF(600, 500)), {}, -1},
        {"a band selects exactly the points inside it and takes the focus", band, {5}, -1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(selected(), s.selected);
        EXPECT_EQ(editor()->selectedCurve(), s.selectedCurve);
    }
    // Selecting is no edit: none of the steps, not even the press and release on a selected point,
    // may leave a command on the stack.
    EXPECT_EQ(undoStack.count(), 0);
}

struct HitCase {
    double scale;
    QPointF at;
    int point;  // -1: none
    int curve;  // tried only where no point is hit
};

TEST_F(MaskEditorTest, PointsAreHitInASquareOneUnitUpAndLeftAndCurvesWithinFiveUnits) {
    // The square has a half side of 7 units at zoom 1 and is shifted by one unit up and left: 960
    // - 7 - 1 = 952 and 960 + 7 - 1 = 966. At zoom 2 the half side is 3.5 but the shift stays one
    // unit, which gives 955.5 and 962.5. A point wins over a curve, so (952, -8) hits point 1,
    // while (966.5, 0), just outside the square, falls to curve 0.
    const HitCase cases[] = {
        // The square of point 1 runs from (960 - 8, -8) to (960 + 6, 6) at zoom 1.
        {1.0, {952, -8}, 1, -1},
        {1.0, {966, 6}, 1, -1},
        {1.0, {966.5, 0}, -1, 0},
        {1.0, {951.5, 0}, -1, 0},
        {1.0, {960, 6.5}, -1, -1},
        // Within 5 units of a segment of samples.
        {1.0, {1925, 270}, -1, 1},
        {1.0, {1915, 270}, -1, 1},
        {1.0, {1925.5, 270}, -1, -1},
        {1.0, {1914.5, 270}, -1, -1},
        {1.0, {700, 5}, -1, 0},
        {1.0, {700, -5.5}, -1, -1},
        // At zoom 2 both shrink by half: the square from 955.5 to 962.5, the margin 2.5.
        {2.0, {962.5, 0}, 1, -1},
        {2.0, {963, 0}, -1, 0},
        {2.0, {1922.5, 270}, -1, 1},
        {2.0, {1923, 270}, -1, -1},
    };
    QSignalSpy tooltipClears(editor(), &ProjectorGraphic::clearToolTip);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.scale << " at (" << c.at.x() << ", " << c.at.y() << ")");
        // The zoom comes first because the hit sizes depend on it; the hover then evaluates the
        // position at the new scale.
        zoom(c.scale, c.at);
        hover(editor(), c.at);
        EXPECT_EQ(editor()->hoveredPoint(), c.point);
        EXPECT_EQ(editor()->hoveredCurve(), c.curve);
    }
    // One clear for each hover, including those that hit nothing.
    EXPECT_EQ(tooltipClears.count(), int(std::size(cases)));
}

struct KeyMoveCase {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    // The expected shift in raster units, with y growing downwards, so Up is negative.
    QPointF step;
};

TEST_F(MaskEditorTest, CtrlShiftAltAndCtrlArrowsPushOneMoveOfTheirStep) {
    const KeyMoveCase cases[] = {
        {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier, {1, 0}},
        {"Ctrl+Shift+Right", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, {0.1, 0}},
        {"Alt+Right", Qt::Key_Right, Qt::AltModifier, {10, 0}},
        {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, {0, 1}},
        {"Alt+Up", Qt::Key_Up, Qt::AltModifier, {0, -10}},
        {"Ctrl+Shift+Left", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, {-0.1, 0}},
    };
    click(P1);
    // Two points are selected so that each key press shows a single command moving both, not one
    // command a point.
    click(P3, Qt::ControlModifier);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        undoLog.clear();
        key(c.key, c.modifiers);
        EXPECT_EQ(undoLog, std::vector<QString>{"push Move Control Points"});
        // Compared with a tolerance because the step 0.1 has no exact binary form. The undo below
        // is compared exactly: it has to bring back the old coordinates, not subtract the step
        // again.
        EXPECT_NEAR(point(1).x(), P1.x() + c.step.x(), 1e-12);
        EXPECT_NEAR(point(1).y(), P1.y() + c.step.y(), 1e-12);
        EXPECT_NEAR(point(3).x(), P3.x() + c.step.x(), 1e-12);
        EXPECT_EQ(selected(), (std::vector<int>{1, 3}));
        // Puts both points back, so that the next case measures its step from P1 and P3 again. The
        // selection has to survive the undo too, since no case clicks again.
        undoStack.undo();
        EXPECT_EQ(point(1), P1);
        EXPECT_EQ(point(3), P3);
    }
    EXPECT_TRUE(pushFailures.empty());
}

TEST_F(MaskEditorTest, ADragIsOneUndoMovementAndTheOverlayFollowsOnlyAtTheRelease) {
    const MaskLayer* layer = layerOf();
    // A copy, so it can still be compared after the layer has redrawn its pixels.
    const std::vector<std::uint8_t> before = layer->getPixels();
    // The place of the overlay at (962.5, 52.5), above where the dragged top midpoint ends.
    ASSERT_EQ(overlayPixel(layer, 192, 10)[3], 0);

    // The pointer's item positions, as the view carries them.
    const QPointF moved = P1 + seen(QPointF(960, 300)) - seen(P1);
    press(P1);
    // Two moves, so that a command or a redraw for each move would show up in the checks before
    // the release.
    moveTo(QPointF(960, 150));
    moveTo(QPointF(960, 300));
    EXPECT_EQ(point(1), moved);
    // The point has already moved but the overlay has not: during the drag only the control point
    // is updated, and the macro is open without a command in it.
    EXPECT_EQ(layer->getPixels(), before);
    EXPECT_EQ(undoLog, std::vector<QString>{"begin Undo Movement"});
    release(QPointF(960, 300));

    EXPECT_EQ(undoLog, (std::vector<QString>{"begin Undo Movement", "push Move Control Points", "end"}));
    ASSERT_EQ(undoStack.count(), 1);
    EXPECT_EQ(undoStack.text(0), QString("Undo Movement"));
    EXPECT_EQ(childTexts(0), std::vector<QString>{"Move Control Points"});
    EXPECT_EQ(point(1), moved);
    // The top edge now dips to about y = 300 in the middle, which puts (962.5, 52.5) outside the
    // outline, where the overlay is opaque.
    EXPECT_EQ(overlayPixel(layer, 192, 10), (std::vector<int>{211, 154, 111, 255}));

    undoStack.undo();
    EXPECT_EQ(point(1), P1);
    EXPECT_EQ(layer->getPixels(), before);
    undoStack.redo();
    EXPECT_EQ(point(1), moved);
    EXPECT_TRUE(pushFailures.empty());
}

TEST_F(MaskEditorTest, AltClickAddsOnePointOnTheNearestCurvePointButNotWhileTheScreenMaskIsEdited) {
    click(QPointF(1925, 300), Qt::AltModifier);
    EXPECT_EQ(undoLog, std::vector<QString>{"push Add Control Point"});
    ASSERT_EQ(points().size(), 9u);
    // The new point lies on the right curve at one of its hundred parameters.
    const QPointF added = point(3);
    const auto info = editor()->getPointInformation(uid(3));
    EXPECT_EQ(info.index, 1);
    EXPECT_NEAR(info.t * 100, std::round(info.t * 100), 1e-9);
    EXPECT_EQ(added, q(maskOf()->eval(1, info.t)));
    EXPECT_EQ(added.x(), 1920);
    // The parameters are 0.01 apart, which is 10.8 units on an edge of 1080, so the nearest one is
    // at most 5.4 units away. Here that is t = 0.28 at y = 302.4.
    EXPECT_NEAR(added.y(), 300, 5.4);
    EXPECT_TRUE(selected().empty());
    const std::wstring addedUID = uid(3);

    undoStack.undo();
    EXPECT_EQ(points().size(), 8u);
    undoStack.redo();
    ASSERT_EQ(points().size(), 9u);
    EXPECT_EQ(point(3), added);
    // The redone point keeps its UID as well as its place, since points are looked up by UID and a
    // new one would leave earlier references without a match.
    EXPECT_EQ(uid(3), addedUID);

    // With the screen mask edited, Alt+click on its curve selects the curve and adds nothing.
    canvas.setEnabledLayer(ProjectorLayer::ScreenMask);
    undoLog.clear();
    click(QPointF(1925, 300), Qt::AltModifier);
    EXPECT_TRUE(undoLog.empty());
    EXPECT_EQ(points(ProjectorLayer::ScreenMask).size(), 8u);
    EXPECT_EQ(editorOf(ProjectorLayer::ScreenMask)->selectedCurve(), 1);
    EXPECT_TRUE(pushFailures.empty());
}

namespace {

// Keeps what the undo commands ask the editor to delete.
class NamingMaskGraphic : public MaskGraphic {
public:
    using MaskGraphic::MaskGraphic;
    // Records the set before passing it on, so the real deletion still takes place and the test
    // can compare the request with its result.
    void deleteControlPoints(const UIDSet& uids) override {
        deleted.push_back(uids);
        MaskGraphic::deleteControlPoints(uids);
    }
    // One entry for each call, in call order; a redo adds a further entry.
    std::vector<UIDSet> deleted;
};

// An editor of the set's mask on an item of its own above the hidden widget, whose own editor
// of the same mask then never paints or takes events.
class MaskDeleteTest : public MaskEditorTest {
protected:
    // The scene holder is built here because the extra editor needs a parent item in the same
    // canvas, at the widget's position, for clicks on raster points to reach it. Within this
    // fixture ask naming for selection and UIDs: the inherited helpers read the widget's own
    // editor.
    MaskDeleteTest() {
        widget->hide();
        holder.setPen(Qt::NoPen);
        holder.setZValue(100);
        holder.setPos(widget->pos());
        canvas.addItem(&holder);
        naming = std::make_unique<NamingMaskGraphic>(maskOf(), view.get(), widget, &holder);
        wireUndo(naming.get());
        // Two midpoints off their edges, so that a restored point's place is no default one.
        *points().at(1) = {963.25, 7.5};
        *points().at(3) = {1917.5, 540.75};
        // Has to follow the two assignments, which write straight into the mask's points and pass
        // neither the editor nor the undo stack.
        naming->refreshControl();
    }
    ~MaskDeleteTest() override {
        // The order matters. A QGraphicsItem deletes its children, so the editor has to go before
        // its parent holder or it would be deleted twice. The holder is a plain member, so it is
        // then taken out of the scene, which would otherwise still own it.
        naming.reset();
        canvas.removeItem(&holder);
    }

    // A snapshot of the mask in three parallel lists, where one index means the same point. The
    // addresses serve only to tell whether a point is still the same object; after a deletion some
    // may dangle, so they are compared and not dereferenced.
    struct Outline {
        std::vector<const Point<double, 2>*> objects;
        std::vector<QPointF> places;
        std::vector<std::wstring> uids;
    };
    Outline outline() const {
        Outline now;
        for (const Point<double, 2>* p : points()) {
            now.objects.push_back(p);
            now.places.push_back(q(*p));
        }
        now.uids = naming->pointUIDs();
        return now;
    }

    QGraphicsRectItem holder;
    std::unique_ptr<NamingMaskGraphic> naming;
};

struct DeleteCase {
    const char* what;
    std::vector<int> selected;
    // Indexes before the deletion. Corners can be selected but are not deleted, so {2, 1, 3} names
    // only {1, 3}, and a selection of corners alone pushes nothing.
    std::vector<int> named;  // none: nothing is pushed
};

}  // namespace

TEST_F(MaskDeleteTest, ADeletionNamesWhatTheMaskDeletesAndItsUndoRestoresExactlyThat) {
    const DeleteCase cases[] = {
        {"a corner and two other points", {2, 1, 3}, {1, 3}},
        {"the last midpoint with the top-left corner", {0, 7}, {7}},
        {"two corners", {0, 4}, {}},
        {"one corner", {6}, {}},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Outline before = outline();
        // Taken anew for each case: an undone command still counts on the stack until the next
        // push drops it, so the count is not back at 0 after the first case.
        const int count = undoStack.count();
        for (std::size_t i = 0; i < c.selected.size(); ++i)
            click(before.places[c.selected[i]], i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier);
        std::vector<int> expectedSelection = c.selected;
        // The clicks run in the case's order, with the corner first in {2, 1, 3}, while the editor
        // reports its selection in ascending order.
        std::sort(expectedSelection.begin(), expectedSelection.end());
        ASSERT_EQ(naming->selectedIndexes(), expectedSelection);
        IProjectorGraphic::UIDSet named;
        for (int i : c.named)
            named.insert(before.uids[i]);
        // Cleared after the clicks, so that what is recorded below comes from the Delete key and
        // its undo and redo alone.
        naming->deleted.clear();
        undoLog.clear();
        key(Qt::Key_Delete);

        EXPECT_TRUE(naming->selectedIndexes().empty());
        if (named.empty()) {
            EXPECT_TRUE(undoLog.empty());
            EXPECT_EQ(undoStack.count(), count);
            EXPECT_TRUE(naming->deleted.empty());
            const Outline now = outline();
            EXPECT_EQ(now.objects, before.objects);
            EXPECT_EQ(now.places, before.places);
            EXPECT_EQ(now.uids, before.uids);
            continue;
        }
        EXPECT_EQ(undoLog, std::vector<QString>{"push Delete Control Points"});
        EXPECT_EQ(naming->deleted, std::vector<IProjectorGraphic::UIDSet>{named});
        const Outline deleted = outline();
        EXPECT_EQ(deleted.places.size(), before.places.size() - named.size());
        // A selected corner stays, the same object under the same UID.
        for (int i : c.selected)
            if (!named.count(before.uids[i])) {
                // Found by address because the indexes have shifted: with 1 and 3 gone, the old
                // point 2 is at index 1. The position found then gives the UID from the parallel
                // list.
                const auto kept = std::find(deleted.objects.begin(), deleted.objects.end(), before.objects[i]);
                ASSERT_NE(kept, deleted.objects.end());
                EXPECT_EQ(deleted.uids[std::size_t(kept - deleted.objects.begin())], before.uids[i]);
            }

        undoStack.undo();
        Outline restored = outline();
        EXPECT_EQ(restored.places, before.places);
        EXPECT_EQ(restored.uids, before.uids);
        for (std::size_t i = 0; i < before.objects.size(); ++i)
            if (!named.count(before.uids[i])) {
                // Only points that were not deleted must be the same objects. A deleted point may
                // come back as a new object, as long as its place and UID match.
                EXPECT_EQ(restored.objects[i], before.objects[i]) << "point " << i << " was replaced";
            }
        undoStack.redo();
        EXPECT_EQ(outline().places, deleted.places);
        // Pushing runs the command's redo once and redo() runs it again, so the same set is
        // recorded twice; the undo between them deletes nothing.
        EXPECT_EQ(naming->deleted, (std::vector<IProjectorGraphic::UIDSet>{named, named}));
        // A second undo shows that the command can be repeated, and it also leaves the full
        // outline for the next case.
        undoStack.undo();
        restored = outline();
        EXPECT_EQ(restored.places, before.places);
        EXPECT_EQ(restored.uids, before.uids);
    }
    EXPECT_TRUE(pushFailures.empty());
}

struct ResetCase {
    const char* what;
    std::function<void()> prepare;
    // In the order of execution: added points are deleted first, then the remaining ones move, and
    // the inversion comes last. A part that has nothing to change is left out of the macro.
    std::vector<QString> commands;  // in the "Reset Mask" macro; none: nothing is pushed
    QString error;                  // the box's text, when the reset fails
};

TEST_F(MaskEditorTest, ResetBringsTheDefaultOutlineBackInOneUndoableStep) {
    const ResetCase cases[] = {
        {"the default outline", [] {}, {}, {}},
        {"the inverted default outline",
         [this] {
             // Set directly on the mask and not through invertMask(), so the stack is still empty
             // and the only command comes from the reset.
             maskOf()->setInverted(true);
             layerOf()->updateMask();
         },
         {"Invert Mask"},
         {}},
        {"a moved top midpoint and an added point",
         [this] {
             click(P1);
             key(Qt::Key_Down, Qt::AltModifier);
             click(QPointF(1925, 300), Qt::AltModifier);
             ASSERT_EQ(points().size(), 9u);
         },
         {"Delete Control Points", "Move Control Points"},
         {}},
        {"a moved corner of an inverted outline with a point",
         [this] {
             click(P4);
             key(Qt::Key_Up, Qt::AltModifier);
             click(QPointF(700, 1085), Qt::AltModifier);
             layerOf()->invertMask();
         },
         {"Delete Control Points", "Move Control Points", "Invert Mask"},
         {}},
        {"a mask of five curves",
         [this] {
             auto fifth = std::make_unique<PlyraMasking::MaskCurve>();
             fifth->addPoint(0.0, {10, 10});
             fifth->addPoint(0.5, {20, 20});
             maskOf()->addCurve(std::move(fifth));
             layerOf()->updateMask();
         },
         {},
         "Invalid Curve Index; More than 4 curves (or less than 1!) is not currently supported by a mask."},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the plain outline. The stack is cleared along with it, because
        // commands of the previous case refer to points that this reset bypasses.
        maskOf()->reset();
        maskOf()->setInverted(false);
        layerOf()->updateMask();
        undoStack.clear();
        messages.clear();
        c.prepare();
        const std::vector<QPointF> before = positions();
        const std::vector<std::wstring> uids = editor()->pointUIDs();
        const bool inverted = maskOf()->getInverted();
        // The preparation may have pushed commands itself: two for the moved and added point,
        // three for the inverted case. The reset has to add exactly one to these, so its macro
        // sits at index count.
        const int count = undoStack.count();
        undoLog.clear();

        layerOf()->reset();

        if (!c.error.isEmpty()) {
            ASSERT_EQ(messages.messages().size(), 1u);
            EXPECT_EQ(messages.messages()[0].kind, 3);
            EXPECT_EQ(messages.messages()[0].title, QString("Error"));
            EXPECT_EQ(messages.messages()[0].text, c.error);
            // A refused reset leaves no trace: no empty macro on the stack and no point moved.
            EXPECT_TRUE(undoLog.empty());
            EXPECT_EQ(positions(), before);
            continue;
        }
        EXPECT_TRUE(messages.messages().empty());
        if (c.commands.empty()) {
            EXPECT_TRUE(undoLog.empty());
            EXPECT_EQ(undoStack.count(), count);
            continue;
        }
        ASSERT_EQ(undoStack.count(), count + 1);
        EXPECT_EQ(undoStack.text(count), QString("Reset Mask"));
        EXPECT_EQ(childTexts(count), c.commands);
        EXPECT_EQ(positions(), (std::vector<QPointF>{P0, P1, P2, P3, P4, P5, P6, P7}));
        EXPECT_FALSE(maskOf()->getInverted());
        EXPECT_TRUE(maskOf()->isEmptyMask());
        EXPECT_TRUE(selected().empty());

        undoStack.undo();
        // One undo has to take back the whole macro, with the added point under its old UID and
        // the former inversion.
        EXPECT_EQ(positions(), before);
        EXPECT_EQ(editor()->pointUIDs(), uids);
        EXPECT_EQ(maskOf()->getInverted(), inverted);
        undoStack.redo();
        EXPECT_TRUE(maskOf()->isEmptyMask());
    }
    EXPECT_TRUE(pushFailures.empty());
}

TEST_F(MaskEditorTest, InvertMaskFlipsTheStateOnRedoAndOnUndo) {
    const MaskLayer* layer = layerOf();
    layerOf()->invertMask();
    EXPECT_EQ(undoLog, std::vector<QString>{"push Invert Mask"});
    EXPECT_TRUE(maskOf()->getInverted());
    // Pixel (0, 0) lies inside the default outline, so it is transparent before and opaque once
    // inverted. Only the alpha changes; the colour stays the same.
    EXPECT_EQ(overlayPixel(layer, 0, 0), (std::vector<int>{211, 154, 111, 255}));
    undoStack.undo();
    EXPECT_FALSE(maskOf()->getInverted());
    EXPECT_EQ(overlayPixel(layer, 0, 0), (std::vector<int>{211, 154, 111, 0}));
    undoStack.redo();
    EXPECT_TRUE(maskOf()->getInverted());
    // The last pixel of the 384 x 216 overlay, so the redraw has to reach the opposite corner as
    // well.
    EXPECT_EQ(overlayPixel(layer, 383, 215), (std::vector<int>{211, 154, 111, 255}));
}

TEST_F(MaskEditorTest, MirrorMapsYToHeightMinusYAndTheOverlayFollows) {
    *points().at(1) = {700, 300};
    layerOf()->updateMask();
    const MaskLayer* layer = layerOf();
    // Above the dent of the top edge hidden, below the bottom edge's middle visible.
    EXPECT_EQ(overlayPixel(layer, 140, 10)[3], 255);
    EXPECT_EQ(overlayPixel(layer, 140, 205)[3], 0);

    layerOf()->mirrorPoints(true, false);
    const std::vector<QPointF> mirrored = positions();
    // Points keep their indexes while their places change, so point 0 is now at the bottom left.
    // The dent goes to 1080 - 300 = 780, and point 7 at half the height stays.
    EXPECT_EQ(mirrored[0], QPointF(0, 1080));
    EXPECT_EQ(mirrored[1], QPointF(700, 780));
    EXPECT_EQ(mirrored[4], QPointF(1920, 0));
    EXPECT_EQ(mirrored[7], QPointF(0, 540));
    EXPECT_EQ(overlayPixel(layer, 140, 10)[3], 0);
    EXPECT_EQ(overlayPixel(layer, 140, 205)[3], 255);
    EXPECT_TRUE(undoLog.empty());

    layerOf()->mirrorPoints(false, true);
    // Works on the outline already mirrored: x becomes 1920 - 700 = 1220 and y stays at 780.
    EXPECT_EQ(positions()[1], QPointF(1220, 780));
}

TEST_F(MaskEditorTest, AFocusRequestAsksForTheBlendMaskLayerBeforeTheEditorTakesTheFocus) {
    MaskLayer* layer = layerOf(ProjectorLayer::BlendMask);
    MaskGraphic* blendMaskEditor = layer->getEditor();
    // The focus state is read inside the signal handler, which is what proves the order: a check
    // after the call would find the focus set either way.
    std::vector<std::pair<ProjectorLayer, bool>> asked;  // the layer asked for, the editor's focus then
    QObject::connect(layer, &MaskLayer::setActiveLayer, layer,
                     [&](ProjectorLayer value) { asked.emplace_back(value, blendMaskEditor->hasFocus()); });
    QSignalSpy widgetAsks(widget, &ProjectorWidget::setActiveLayer);
    // As the canvas scene does: the layer asked for becomes the enabled one.
    QObject::connect(widget, &ProjectorWidget::setActiveLayer, &canvas,
                     [this](ProjectorLayer value) { canvas.setEnabledLayer(value); });

    layer->handleFocusObject(static_cast<IMaskGraphic*>(blendMaskEditor));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, ProjectorLayer::BlendMask);
    EXPECT_FALSE(asked[0].second);
    EXPECT_TRUE(blendMaskEditor->hasFocus());
    // The canvas edits the mask, so the widget passes the request on.
    ASSERT_EQ(widgetAsks.count(), 1);
    EXPECT_EQ(widgetAsks.at(0).at(0).value<ProjectorLayer>(), ProjectorLayer::BlendMask);

    // An undo command on the blend mask makes the same request before it inverts.
    asked.clear();
    layer->invertMask();
    ASSERT_EQ(asked.size(), 1u);
    // Only the layer is compared this time, since the editor already has the focus from the first
    // request.
    EXPECT_EQ(asked[0].first, ProjectorLayer::BlendMask);
    EXPECT_TRUE(maskOf(ProjectorLayer::BlendMask)->getInverted());
    // The masks of the layers are separate, so inverting the blend mask leaves the default layer's
    // mask as it was.
    EXPECT_FALSE(maskOf()->getInverted());
}

TEST_F(MaskEditorTest, ReturnEnterAndCopyPasteGoOnToTheWidget) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool accepted;
    } cases[] = {{Qt::Key_Return, {}, false},
                 {Qt::Key_Enter, {}, false},
                 {Qt::Key_C, Qt::ControlModifier, false},
                 {Qt::Key_V, Qt::ControlModifier, false},
                 {Qt::Key_X, {}, false},
                 {Qt::Key_Delete, {}, true},
                 {Qt::Key_Left, {}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        // Set beforehand, so that a false afterwards can only come from the editor ignoring the
        // key. sendEvent delivers to this one item without passing an ignored key to its parent,
        // which is why the way to the widget is tried separately below.
        event.setAccepted(true);
        canvas.sendEvent(editor(), &event);
        EXPECT_EQ(event.isAccepted(), c.accepted);
    }
    // Through the view, Return reaches the widget, which sends the mask with the blend layers.
    click(P1);
    QSignalSpy sends(widget, &ProjectorWidget::sendToProj);
    key(Qt::Key_Return);
    ASSERT_EQ(sends.count(), 1);
    EXPECT_EQ(sends.at(0).at(0).toInt(), 142);
}

namespace {

// The scene around the raster point `centre`, 20 x 20 units at ten image pixels a unit.
QImage renderAround(QGraphicsScene& scene, QGraphicsItem* item, QPointF centre) {
    QImage image(200, 200, QImage::Format_ARGB32);
    // A green that none of the checks expect, so an area left unpainted can't pass for a drawn
    // one.
    image.fill(QColor(60, 120, 60));
    QPainter painter(&image);
    // Only the corner is mapped to the scene; the 20 x 20 size is taken in scene units as it is,
    // so the scale holds where the item itself is not scaled. The centre lands on pixel (100,
    // 100).
    scene.render(&painter, QRectF(0, 0, 200, 200), QRectF(item->mapToScene(centre - QPointF(10, 10)), QSizeF(20, 20)));
    return image;
}

struct PaintCheck {
    double dx;  // from the curve or point, in raster units (-: into the raster)
    double dy;
    QColor colour;
};

}  // namespace

TEST_F(MaskEditorTest, CurvesAndPointsAreDrawnInTheirColoursAndSizes) {
    // The warp editor draws over the same raster edge: only the mask editor's pixels are read.
    ASSERT_NE(widget->getWarpGraphic(), nullptr);
    widget->getWarpGraphic()->setVisible(false);
    zoom(1.0, QPointF(1900, 300));
    const QColor orange(255, 192, 0), black(0, 0, 0), white(255, 255, 255), grey(192, 192, 192);
    const QColor disabled(128, 128, 128), active(255, 223, 128);
    const auto check = [&](const char* what, QPointF around, const std::vector<PaintCheck>& checks) {
        SCOPED_TRACE(what);
        const QImage image = renderAround(canvas, widget, around);
        for (const PaintCheck& c : checks) {
            SCOPED_TRACE(testing::Message() << "(" << c.dx << ", " << c.dy << ")");
            // An offset of -0.85 reads pixel int(91.5) = 91. With a line of 2 units the orange
            // reaches to -1, which is pixel 90, so it is still orange; with 1.5 units it ends at
            // -0.75 and the black below shows. That one sample tells the pressed from the selected
            // curve.
            EXPECT_EQ(image.pixelColor(int(100 + 10 * c.dx), int(100 + 10 * c.dy)), c.colour);
        }
    };
    const QPointF onRight(1920, 300);

    // Clicked on: the pressed and selected curve orange of 2u over black of 3u, with the focus.
    click(onRight);
    ASSERT_TRUE(editor()->hasFocus());
    ASSERT_EQ(editor()->selectedCurve(), 1);
    check("pressed", onRight, {{0, 0, orange}, {-0.85, 0, orange}, {-1.25, 0, black}, {-1.75, 0, white}});
    // Another press on a curve's point: the selected curve keeps its orange, now of 1.5u.
    zoom(1.0, P7);
    // Ctrl keeps the curve selected while the press moves to curve 3, to which point 7 belongs. A
    // plain click on a point would clear the selected curve.
    click(P7, Qt::ControlModifier);
    ASSERT_EQ(editor()->selectedCurve(), 1);
    ASSERT_EQ(editor()->pressedCurve(), 3);
    check("selected", onRight, {{0, 0, orange}, {-0.5, 0, orange}, {-0.85, 0, black}, {-1.75, 0, white}});
    // Without the focus grey of 1.5u.
    editor()->clearFocus();
    check("unfocused", onRight, {{0, 0, grey}, {-0.5, 0, grey}, {-0.85, 0, black}, {-1.75, 0, white}});

    // A point: the active one large in light orange; the others small and black.
    zoom(1.0, P1);
    // The plain click leaves point 1 as the only selected one, so point 3 is there to show the
    // small black form.
    click(P1);
    check("points", P1, {{0, 3, active}, {0, 5.5, active}, {0, 7.5, white}});
    check("a small point", P3, {{-2.5, 0, black}, {-4, 0, white}});
    // A plain curve: black of 1u.
    check("a plain curve", QPointF(500, 0), {{0, 0.25, black}, {0, 0.75, white}});

    // Disabled: grey curves of 1u and no points.
    canvas.setEnabledLayer(ProjectorLayer::Warp);
    ASSERT_FALSE(editor()->isEnabled());
    // The sample at (0, 3) was inside the large point a moment ago and is white now, while (4,
    // 0.25) shows the bare curve running on through that place.
    check("disabled", P1, {{0, 0.25, disabled}, {0, 3, white}, {4, 0.25, disabled}});
    check("no small point", P3, {{-2.5, 0, white}});
}
