/*
 * Drives the brightness grid, its layer and the projector widget with mouse events, key events and
 * direct calls, then compares the map, the selection and the undo log with what the action should
 * leave. Most tests first lay out a map with use(), which also empties the undo stack and log, so
 * what is logged afterwards belongs to the action under test. Points are addressed by their index
 * in the order they were laid out, while polylines refer to them by UID. The wash tests need no
 * canvas: they build a layer directly on a map and look at its image bytes.
 */
#include "PlyraMain/canvas/BrightnessGrid.h"
#include "PlyraMain/canvas/BULayer.h"
#include "PlyraMain/canvas/GainControlWidget.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "BrightnessEditorTestSupport.h"
#include "Screenshot.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using BrightnessEditorTesting::BrightnessEditorWorld;
using BrightnessEditorTesting::describe;

class BrightnessGridTest : public BrightnessEditorWorld {};

// Copies the UIDs of a polyline in their order along it. An index without a polyline gives an
// empty list, so a wrong index shows up as a failed comparison and not as a null access.
std::vector<std::wstring> polylinePoints(const BrightnessUniformity& map, int polyline) {
    const BUPolyline* line = map.getBUPolyline(polyline);
    return line ? std::vector<std::wstring>(line->pointBegin(), line->pointEnd()) : std::vector<std::wstring>();
}

}  // namespace

// ---- Adding ----

TEST_F(BrightnessGridTest, AddingNearAPointSelectsItAndBeyondTheRasterLandsOnTheBorder) {
    // The two points are far enough apart that the position added next can only be near the first
    // one.
    use({{100, 100, 1.0f}, {400, 300, 1.0f}});
    grid->addBUPoint({107, 106});  // 9.2 from the first point
    EXPECT_EQ(map->getNumPoints(), 2u);
    EXPECT_EQ(selection(), std::vector<int>{0});
    EXPECT_TRUE(undoLog.empty());

    // Each coordinate is clamped on its own: x goes from -50 to 0 and y from 700 to 600, the edges
    // of the 800 x 600 raster.
    grid->addBUPoint({-50, 700});
    ASSERT_EQ(map->getNumPoints(), 3u);
    EXPECT_EQ(position(2), QPointF(0, 600));
    EXPECT_EQ(undoLog, std::vector<QString>{"push Add Control Point"});
    undoStack.undo();
    EXPECT_EQ(map->getNumPoints(), 2u);
}

// A point's effective brightness is its intensity times the global one, so a new point has to
// divide the sampled value by the global intensity: 0.4 / 0.5 = 0.8. Under a global 0 that
// division is impossible, and the third case expects 1.0 whatever the neighbours hold.
TEST_F(BrightnessGridTest, NewPointContinuesTheSurfaceOverTheGlobalIntensity) {
    struct Case {
        float pointIntensity, global, expected;
    };
    // The surface of points at 0.8 under a global 0.5 samples 0.4: the new point takes 0.8.
    // Without a global intensity the surface says nothing: the default.
    const Case cases[] = {{0.8f, 0.5f, 0.8f}, {1.0f, 1.0f, 1.0f}, {0.3f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.global);
        // Equal intensities in the four corners make the surface flat, so the expected value does
        // not depend on where between them the new point lands.
        use({{0, 0, c.pointIntensity},
             {800, 0, c.pointIntensity},
             {0, 600, c.pointIntensity},
             {800, 600, c.pointIntensity}},
            c.global);
        // The new point gets index 4, after the four corners.
        grid->addBUPoint({300, 200});
        ASSERT_EQ(map->getNumPoints(), 5u);
        EXPECT_NEAR(intensity(4), c.expected, 1e-4);
    }
}

// ---- Intensity keys ----

TEST_F(BrightnessGridTest, BracketKeysStepTheSelectedIntensities) {
    struct Case {
        float start;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool pushed;
        float result;
    };
    const float nearMax = BrightnessUniformity::kIntensityMax - 5e-8f;
    // Ctrl steps by 0.001 and Alt by 0.01; without a modifier the key does nothing. A point
    // already at the limit in the direction of the step records no command. One that can still
    // move part of the way does: 1.245 + 0.01 = 1.255 is pushed and ends at 1.25.
    const Case cases[] = {
        {1.25f, Qt::Key_BracketRight, Qt::ControlModifier, false, 1.25f},
        {nearMax, Qt::Key_BracketRight, Qt::ControlModifier, false, nearMax},
        {0.0f, Qt::Key_BracketLeft, Qt::ControlModifier, false, 0.0f},
        {1.0f, Qt::Key_BracketRight, Qt::ControlModifier, true, 1.001f},
        {1.0f, Qt::Key_BracketLeft, Qt::ControlModifier, true, 0.999f},
        {1.0f, Qt::Key_BracketRight, Qt::AltModifier, true, 1.01f},
        {1.0f, Qt::Key_BracketLeft, Qt::AltModifier, true, 0.99f},
        {1.245f, Qt::Key_BracketRight, Qt::AltModifier, true, 1.25f},  // clamped when applied
        {0.005f, Qt::Key_BracketLeft, Qt::AltModifier, true, 0.0f},
        {1.0f, Qt::Key_BracketRight, Qt::NoModifier, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " key " << c.key << " modifiers " << int(c.modifiers));
        // Laying the map out again empties the log, so the expectation below counts this key press
        // alone.
        use({{100, 100, c.start}});
        grid->addSelectedPoint(0);
        key(c.key, c.modifiers);
        EXPECT_NEAR(intensity(0), c.result, 1e-6);
        EXPECT_EQ(undoLog,
                  c.pushed ? std::vector<QString>{"push Change Brightness Intensity"} : std::vector<QString>());
    }
}

TEST_F(BrightnessGridTest, AllSelectedPointsStepTogetherOrNone) {
    use({{100, 100, 1.0f}, {300, 100, 1.25f}});
    grid->addSelectedPoint(0);
    grid->addSelectedPoint(1);
    // The second point is already at the maximum of 1.25, which blocks the step for the first one
    // too. Stepping only the free points would change the difference between the selected
    // intensities.
    key(Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(intensity(0), 1.0f);
    EXPECT_TRUE(undoLog.empty());
    // Downwards both have room, and a single command carries both changes, so the one undo below
    // restores both.
    key(Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_NEAR(intensity(0), 0.999f, 1e-6);
    EXPECT_NEAR(intensity(1), 1.249f, 1e-6);
    EXPECT_EQ(undoLog, std::vector<QString>{"push Change Brightness Intensity"});
    undoStack.undo();
    EXPECT_FLOAT_EQ(intensity(0), 1.0f);
    EXPECT_FLOAT_EQ(intensity(1), 1.25f);
}

// ---- Selection and moves ----

TEST_F(BrightnessGridTest, ClicksSelectAloneToggleWithCtrlAndDeselectTheOnlyPoint) {
    use({{100, 100, 1.0f}, {300, 100, 1.0f}, {500, 100, 1.0f}});
    click({300, 100});
    EXPECT_EQ(selection(), std::vector<int>{1});
    click({100, 100});
    EXPECT_EQ(selection(), std::vector<int>{0});
    // Ctrl adds to the selection and keeps the order in which points were picked; on a point
    // already selected, as in the next click, it takes that point out.
    click({500, 100}, Qt::ControlModifier);
    EXPECT_EQ(selection(), (std::vector<int>{0, 2}));
    click({100, 100}, Qt::ControlModifier);
    EXPECT_EQ(selection(), std::vector<int>{2});
    click({500, 100});  // the only selected point
    EXPECT_TRUE(selection().empty());
    EXPECT_TRUE(undoLog.empty());
}

TEST_F(BrightnessGridTest, ArrowsWalkToTheNeighbourOrKeepTheActivePoint) {
    use({{100, 300, 1.0f}, {400, 300, 1.0f}, {400, 100, 1.0f}});
    click({400, 300});
    // Without a neighbour in that direction the key must leave both the selection and the active
    // point alone, since the next arrow starts from the active point.
    key(Qt::Key_Right);  // nothing to the right
    EXPECT_EQ(selection(), std::vector<int>{1});
    EXPECT_EQ(grid->activePoint(), 1);
    key(Qt::Key_Left);
    EXPECT_EQ(selection(), std::vector<int>{0});
    // Shift keeps the starting point selected and makes the neighbour the active one, so the
    // following Up starts from point 1 at (400, 300) and reaches point 2 at (400, 100).
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (std::vector<int>{0, 1}));
    key(Qt::Key_Up);
    EXPECT_EQ(selection(), std::vector<int>{2});
    EXPECT_TRUE(undoLog.empty());
}

// Ctrl moves by 1, Ctrl with Shift by 0.1 and Alt by 10. A step that would leave the raster is
// refused as a whole, not shortened: from x = 5 an Alt step would reach -5, so the point stays at
// 5. The border itself is allowed: 790 + 10 = 800.
TEST_F(BrightnessGridTest, NudgesMoveBySizeAndNeverOutOfTheRaster) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QPointF start, result;
        bool pushed;
    };
    const Case cases[] = {
        {Qt::Key_Right, Qt::ControlModifier, {100, 100}, {101, 100}, true},
        {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, {100, 100}, {100, 100.1}, true},
        {Qt::Key_Left, Qt::AltModifier, {100, 100}, {90, 100}, true},
        {Qt::Key_Left, Qt::AltModifier, {5, 100}, {5, 100}, false},
        {Qt::Key_Up, Qt::ControlModifier, {100, 0}, {100, 0}, false},
        {Qt::Key_Right, Qt::AltModifier, {790, 100}, {800, 100}, true},  // onto the border
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " at " << c.start.x() << "," << c.start.y());
        use({{float(c.start.x()), float(c.start.y()), 1.0f}});
        grid->addSelectedPoint(0);
        key(c.key, c.modifiers);
        EXPECT_NEAR(position(0).x(), c.result.x(), 1e-4);
        EXPECT_NEAR(position(0).y(), c.result.y(), 1e-4);
        // A refused nudge must not leave an empty step on the undo stack.
        EXPECT_EQ(undoLog.size(), c.pushed ? 1u : 0u);
    }
}

TEST_F(BrightnessGridTest, DragsStopAtTheBorderAndBecomeOneUndoStep) {
    use({{700, 300, 1.0f}, {300, 300, 1.0f}});
    // The second point is not part of the drag; the checks follow the point under the cursor only.
    press({700, 300});
    moveTo({750, 300});
    moveTo({800, 300});  // onto the border: moves
    EXPECT_EQ(position(0), QPointF(800, 300));
    // The refused move keeps the last accepted position, so releasing outside the raster still
    // ends the drag at 800.
    moveTo({810, 300});  // would leave the raster: moves nothing
    EXPECT_EQ(position(0), QPointF(800, 300));
    release({810, 300});
    EXPECT_EQ(position(0), QPointF(800, 300));
    // The separate mouse moves end up as one push between begin and end. One undo therefore goes
    // back to the position at the press, 700, and not to 750 in between.
    EXPECT_EQ(undoLog, (std::vector<QString>{"begin Undo Movement", "push Move Control Points", "end"}));
    undoStack.undo();
    EXPECT_EQ(position(0), QPointF(700, 300));
    undoStack.redo();
    EXPECT_EQ(position(0), QPointF(800, 300));
}

TEST_F(BrightnessGridTest, DeleteIsOneUndoStepThatGivesThePolylinesBack) {
    use({{100, 100, 0.5f}, {300, 100, 0.7f}, {300, 300, 0.9f}}, 1.0f, true);
    // Repeating the first index at the end closes the polyline. The call must succeed here, as the
    // test would otherwise not cover a deletion that also changes a polyline.
    ASSERT_TRUE(map->createNewPolylineFromExistingPoints({0, 1, 2, 0}));
    // The description contains UIDs, so undo has to bring back the same point under its old UID at
    // its old place in the polyline; an equal point with a new UID would fail.
    const std::wstring before = describe(*map);
    grid->addSelectedPoint(1);
    key(Qt::Key_Delete);
    EXPECT_EQ(map->getNumPoints(), 2u);
    EXPECT_EQ(undoStack.count(), 1);
    EXPECT_EQ(undoStack.text(0), QString("Delete Control Points"));
    const std::wstring after = describe(*map);
    undoStack.undo();
    EXPECT_EQ(describe(*map), before);
    undoStack.redo();
    EXPECT_EQ(describe(*map), after);
}

TEST_F(BrightnessGridTest, BandSelectionGoesRoundItsCentre) {
    // The first four points form a square inside the band from (100, 100) to (500, 500); the fifth
    // lies outside and must not be picked up.
    use({{200, 200, 1.0f}, {400, 200, 1.0f}, {400, 400, 1.0f}, {200, 400, 1.0f}, {700, 500, 1.0f}});
    // The press is on empty space, which starts a band and not a drag. With the angle taken as
    // atan2(dx, dy), points 0, 3, 2 and 1 lie at -135, -45, 45 and 135 degrees, hence the order
    // expected below.
    press({100, 100});
    moveTo({300, 300});
    moveTo({500, 500});
    release({500, 500});
    // Ordered by the angle about (300, 300), x difference first: a polygon of them goes round.
    EXPECT_EQ(selection(), (std::vector<int>{0, 3, 2, 1}));
    EXPECT_TRUE(undoLog.empty());
    click({650, 550});  // empty space
    EXPECT_TRUE(selection().empty());
}

TEST_F(BrightnessGridTest, LayerSlotsReachTheGrid) {
    use({{200, 200, 0.6f}});
    // The fractional position checks that the point lands exactly where the right click was,
    // without rounding to whole pixels.
    layer->setRightClickPositions({300.5, 250.25}, {});
    layer->addPointAtRightClickMousePos();
    ASSERT_EQ(map->getNumPoints(), 2u);
    EXPECT_EQ(position(1), QPointF(300.5, 250.25));
    grid->addSelectedPoint(0);
    EXPECT_EQ(layer->getSelectedPoints().size(), 1u);
    layer->editBrightness();
    ASSERT_NE(grid->gainControl(), nullptr);
    EXPECT_TRUE(grid->gainControl()->isVisible());
    // Deleting the selected points must also remove the pop-up that was editing them, or it would
    // go on referring to points that are gone.
    layer->deleteSelectedPoints();
    EXPECT_EQ(grid->gainControl(), nullptr);
    EXPECT_EQ(map->getNumPoints(), 1u);

    // Set through the layer, the mode and the diameter must read the same from the widget. The
    // static default stays at 5.0 although this layer now has 7.5.
    layer->setBUBoundaryMode(true);
    layer->setBUCircleDiameter(7.5);
    EXPECT_TRUE(layer->isBUBoundaryMode());
    EXPECT_TRUE(widget->getBUMode());
    EXPECT_DOUBLE_EQ(layer->getBUCircleDiameter(), 7.5);
    EXPECT_DOUBLE_EQ(widget->getBUDiameter(), 7.5);
    EXPECT_DOUBLE_EQ(BULayer::getBUCircleDiameterDefault(), 5.0);
}

// ---- Polylines ----

class BoundaryTest : public BrightnessGridTest {
protected:
    BoundaryTest() {
        // A closed triangle and an isolated point.
        use({{100, 100, 1.0f}, {500, 100, 1.0f}, {500, 500, 1.0f}, {700, 300, 1.0f}}, 1.0f, true);
        map->createNewPolylineFromExistingPoints({0, 1, 2, 0});
        // The polyline's index is searched for and not assumed. The closing point is not stored a
        // second time, so the triangle made from four indexes has size 3.
        for (auto it = map->polylineBegin(); it != map->polylineEnd(); ++it)
            if (it->second.size() == 3)
                triangle = it->first;
    }
    int triangle = -1;
};

TEST_F(BoundaryTest, FirstClickSelectsThePolylineTheSecondItsSegment) {
    // (300, 100) is the middle of the side between points 0 and 1, and (500, 300) the middle of
    // the side between points 1 and 2, both well away from the points themselves.
    click({300, 100});
    EXPECT_EQ(grid->selectedPolyline(), triangle);
    // This holds for a selected polyline as well as for a single segment; selectedPolyline() tells
    // the two apart, being -1 once only a segment is selected.
    EXPECT_TRUE(grid->isSegmentSelected());
    click({500, 300});
    EXPECT_EQ(grid->selectedPolyline(), -1);
    EXPECT_EQ(grid->selectedSegment(), std::make_pair(1, 2));
    EXPECT_TRUE(selection().empty());
}

TEST_F(BoundaryTest, CtrlClickSelectsTheSegmentsPointsOrTheWholePolyline) {
    click({300, 100});
    click({500, 300});
    click({500, 300}, Qt::ControlModifier);  // on the selected segment
    EXPECT_EQ(selection(), (std::vector<int>{1, 2}));
    click({300, 100});
    // (300, 300) lies on the side from point 2 at (500, 500) back to point 0 at (100, 100).
    // Turning the polyline into a selection of its points also drops the segment selection.
    click({300, 300}, Qt::ControlModifier);  // the diagonal, not the selected segment
    EXPECT_EQ(selection(), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(grid->isSegmentSelected());
}

TEST_F(BoundaryTest, DeleteRemovesTheSelectedSegmentOrPolylineOffTheStack) {
    click({300, 100});
    click({500, 300});
    key(Qt::Key_Delete);
    // Removing the side between points 1 and 2 opens the triangle but keeps its three points,
    // joined by the two remaining sides.
    EXPECT_EQ(polylinePoints(*map, triangle).size(), 3u);
    EXPECT_FALSE(map->getBUPolyline(triangle)->isClosed());
    EXPECT_FALSE(map->getBUPolyline(triangle)->containsSegment({map->getBUPointUID(1), map->getBUPointUID(2)}));

    // The side between points 0 and 1 is still there, and with the segment selection gone the
    // first click selects the whole polyline again.
    click({300, 100});
    key(Qt::Key_Delete);
    // No polyline may still join two points. The points themselves stay, and neither deletion puts
    // anything on the undo stack.
    for (auto it = map->polylineBegin(); it != map->polylineEnd(); ++it)
        EXPECT_LE(it->second.size(), 1u);
    EXPECT_EQ(map->getNumPoints(), 4u);
    EXPECT_EQ(undoStack.count(), 0);
}

TEST_F(BoundaryTest, PolygonsCloseOnTheFirstSelectedPoint) {
    use({{100, 100, 1.0f}, {500, 100, 1.0f}, {300, 400, 1.0f}}, 1.0f, true);
    // The points are selected out of index order on purpose: the polygon has to follow the order
    // of selection, 2, 0, 1, and close back on point 2.
    grid->addSelectedPoint(2);
    grid->addSelectedPoint(0);
    grid->addSelectedPoint(1);
    grid->createPolylineFromSelected(BrightnessGrid::ClosedPolygon);
    bool found = false;
    for (auto it = map->polylineBegin(); it != map->polylineEnd(); ++it)
        if (it->second.size() == 3) {
            found = true;
            EXPECT_TRUE(it->second.isClosed());
            EXPECT_EQ(polylinePoints(*map, it->first),
                      (std::vector<std::wstring>{map->getBUPointUID(2), map->getBUPointUID(0), map->getBUPointUID(1)}));
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(undoStack.count(), 0);

    use({{100, 100, 1.0f}, {500, 100, 1.0f}}, 1.0f, true);
    grid->addSelectedPoint(0);
    grid->addSelectedPoint(1);
    grid->createPolylineFromSelected(BrightnessGrid::OpenPolyline);
    // The two points must share one polyline afterwards, with none left over for either of them
    // alone.
    EXPECT_EQ(map->getNumPolylines(), 1u);
    EXPECT_FALSE(map->polylineBegin()->second.isClosed());
}

TEST_F(BoundaryTest, AddingIntoASelectedSegmentUndoesAndRedoesWithThePolyline) {
    click({300, 100});
    click({500, 300});
    const std::wstring before = describe(*map);
    // The position is 20 to the right of the selected side, too far from points 1 and 2 to select
    // one of them, so a new point goes in and the triangle grows from three points to four.
    grid->addBUPoint({520, 300});
    ASSERT_EQ(map->getNumPoints(), 5u);
    EXPECT_EQ(polylinePoints(*map, triangle).size(), 4u);
    const std::wstring after = describe(*map);
    // The point and its place in the polyline are one command. Were they separate, a single undo
    // could leave the polyline changed.
    EXPECT_EQ(undoStack.count(), 1);
    EXPECT_EQ(undoStack.text(0), QString("Add Control Point"));
    undoStack.undo();
    EXPECT_EQ(describe(*map), before);
    undoStack.redo();
    EXPECT_EQ(describe(*map), after);
}

// ---- Reset ----

TEST_F(BoundaryTest, ResetIsOneStepThatUndoesExactly) {
    struct Case {
        float global;
        // Number of global-intensity commands expected within the reset: none when the global
        // intensity is already 1.0.
        std::size_t globalCommands;
    };
    for (const Case& c : {Case{1.0f, 0}, Case{0.5f, 1}}) {
        SCOPED_TRACE(c.global);
        use({{100, 100, 0.5f}, {500, 100, 0.7f}, {500, 500, 1.1f}, {700, 300, 0.2f}}, c.global, true);
        map->createNewPolylineFromExistingPoints({0, 1, 2, 0});
        map->setBUCircleDiameter(8.0);
        const std::wstring before = describe(*map);
        std::vector<std::string> order;
        // Records how many undo entries exist when the signal arrives. Zero means the buttons are
        // reset before the reset opens its undo step.
        QObject::connect(layer, &BULayer::resetBUButtons, grid,
                         [&] { order.push_back("buttons after " + std::to_string(undoLog.size()) + " undo steps"); });
        layer->reset();
        // The lambda refers to the vector of this pass. Left connected, it would run again in the
        // next pass and write to a vector that no longer exists.
        QObject::disconnect(layer, &BULayer::resetBUButtons, grid, nullptr);
        EXPECT_EQ(order, std::vector<std::string>{"buttons after 0 undo steps"});

        // An untouched map on the same raster supplies the expected counts, so the test does not
        // fix how many points a new map starts with.
        BrightnessUniformity fresh(map->getResolution());
        EXPECT_EQ(map->getNumPoints(), fresh.getNumPoints());
        EXPECT_EQ(map->getNumPolylines(), fresh.getNumPolylines());
        EXPECT_FLOAT_EQ(map->getGlobalIntensity(), 1.0f);
        EXPECT_DOUBLE_EQ(map->getBUCircleDiameter(), 5.0);
        const std::wstring after = describe(*map);
        // The deletion, the addition and the record of the map; the global-intensity command,
        // which has no text, only when there was something to restore.
        std::vector<QString> expected = {"begin Reset Brightness Uniformity", "push Delete Control Points",
                                         "push Add Control Points"};
        if (c.globalCommands)
            expected.push_back("push ");
        expected.push_back("push ");
        expected.push_back("end");
        EXPECT_EQ(undoLog, expected);
        // Everything between begin and end counts as one entry, so one undo must restore points,
        // polylines, global intensity and diameter together.
        EXPECT_EQ(undoStack.count(), 1);

        undoStack.undo();
        EXPECT_EQ(describe(*map), before);
        undoStack.redo();
        EXPECT_EQ(describe(*map), after);
    }
}

// ---- Points of the undo commands ----

TEST_F(BrightnessGridTest, PointInformationOfAnUnknownUidThrows) {
    use({{100, 200, 0.7f}});
    const auto info = grid->getPointInformation(map->getBUPointUID(0));
    EXPECT_DOUBLE_EQ(info.position.x, 100.0);
    EXPECT_DOUBLE_EQ(info.position.y, 200.0);
    EXPECT_FLOAT_EQ(float(info.t), 0.7f);
    // The exception is caught by hand because its message is checked as well. The search accepts
    // further text around the expected sentence.
    try {
        grid->getPointInformation(L"nobody");
        ADD_FAILURE() << "no exception";
    } catch (const PlyraException& e) {
        EXPECT_NE(std::wstring(e.getMessage()).find(L"A point with a matching UID could not be found"),
                  std::wstring::npos);
    }
}

// ---- Painting ----

namespace {

// The pictures start out fully transparent, so an alpha above 0 means that the grid painted there.
int alphaAt(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}

}  // namespace

TEST_F(BrightnessGridTest, CornerPointsAreSquaresOthersCircles) {
    // Only (0, 600) is a corner of the raster; (0, 300) lies on the border but counts as an
    // ordinary point. The pixels probed below have the same offset from their points, so the shape
    // alone makes the difference.
    use({{0, 600, 1.0f}, {0, 300, 1.0f}});
    const QImage image = paintGrid();
    // Inside the square's corner, outside a circle of the same size.
    EXPECT_EQ(alphaAt(image, 3, 597), 255);
    EXPECT_EQ(alphaAt(image, 3, 297), 0);
    EXPECT_EQ(alphaAt(image, 1, 300), 255);
}

TEST_F(BrightnessGridTest, OnlySelectedPointsLabelHidesWhileThePopUpIsUp) {
    use({{200, 200, 1.0f}, {500, 400, 1.0f}});
    grid->addSelectedPoint(0);
    const QRectF box = grid->boxRect(0, false);
    ASSERT_FALSE(box.isEmpty());
    const QPoint inBox = box.center().toPoint();
    // The picture matches the item pixel for pixel, so the box's centre can be used directly as a
    // pixel position.
    const auto labelShown = [&](const QImage& image) { return alphaAt(image, inBox.x(), inBox.y()) > 0; };
    EXPECT_TRUE(labelShown(paintGrid()));
    grid->showGainControl();
    ASSERT_TRUE(grid->gainControl() && grid->gainControl()->isVisible());
    EXPECT_FALSE(labelShown(paintGrid()));

    // With a second point selected the pop-up no longer stands for one label, so both labels have
    // to be painted even after it is shown again.
    grid->addSelectedPoint(1);
    grid->showGainControl();
    const QImage both = paintGrid();
    EXPECT_TRUE(labelShown(both));
    const QPoint second = grid->boxRect(1, false).center().toPoint();
    EXPECT_GT(alphaAt(both, second.x(), second.y()), 0);
}

TEST_F(BrightnessGridTest, TooltipOverASelectedLabel) {
    use({{200, 200, 1.0f}});
    grid->addSelectedPoint(0);
    const QRectF box = grid->boxRect(0, false);
    ASSERT_FALSE(box.isEmpty());
    // A place of the box away from the point itself.
    QPointF inBox = box.center();
    hover(inBox);
    // The label is found by point index, while the tooltip is set on the projector widget. Moving
    // to an empty place has to clear it again, as checked below.
    EXPECT_EQ(grid->hoveredLabel(), 0);
    EXPECT_EQ(widget->toolTip(), QString("Change Brightness (Ctrl or Alt + [ / ])"));
    hover({600, 500});
    EXPECT_EQ(widget->toolTip(), QString());
}

class BrightnessGridOnHdTest : public BrightnessEditorWorld {
protected:
    BrightnessGridOnHdTest() : BrightnessEditorWorld(1920, 1080) {}
};

TEST_F(BrightnessGridOnHdTest, IsolatedPointsShowADashedCircleInBoundaryMode) {
    use({{960, 540, 1.0f}}, 1.0f, false);
    // The same point is painted with boundary mode off and then on, so the pixels that differ
    // between the pictures are those the circle adds.
    const QImage plain = paintGrid();
    use({{960, 540, 1.0f}}, 1.0f, true);
    ASSERT_DOUBLE_EQ(map->getBUCircleDiameter(), 5.0);
    const QImage boundary = paintGrid();
    int onCircle = 0, elsewhere = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) == boundary.pixel(x, y))
                continue;
            // Measured from the pixel's centre, hence the 0.5. The expected radius 27 is half of 5
            // percent of the height 1080, and 1.5 pixels either way allow for the pen's width and
            // smoothing.
            const double r = std::hypot(x + 0.5 - 960, y + 0.5 - 540);
            (std::abs(r - 27) <= 1.5 ? onCircle : elsewhere)++;
        }
    EXPECT_GT(onCircle, 40);
    EXPECT_EQ(elsewhere, 0);
    // Dashed: some places of the circle stay bare.
    int bare = 0;
    // Walks round the circle degree by degree and counts the places where both pictures agree,
    // which are the gaps between the dashes.
    for (int degree = 0; degree < 360; ++degree) {
        const double a = degree * M_PI / 180.0;
        const int x = int(std::floor(960 + 27 * std::cos(a))), y = int(std::floor(540 + 27 * std::sin(a)));
        bare += plain.pixel(x, y) == boundary.pixel(x, y) ? 1 : 0;
    }
    EXPECT_GT(bare, 30);
}

// ---- The wash ----

TEST(BULayerWash, IsAFifthOfTheRasterAndAtLeastOnePixel) {
    struct Case {
        int width, height, washWidth, washHeight;
    };
    // The division rounds down: 1366 / 5 = 273.2 gives 273 and 768 / 5 = 153.6 gives 153. For 4 x
    // 3 it would give 0 x 0, which is raised to one pixel.
    const Case cases[] = {{1920, 1080, 384, 216}, {1366, 768, 273, 153}, {4, 3, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        BrightnessUniformity map({c.width, c.height});
        BULayer layer(nullptr, &map, nullptr);
        EXPECT_EQ(layer.getImageWidth(), c.washWidth);
        EXPECT_EQ(layer.getImageHeight(), c.washHeight);
        EXPECT_EQ(layer.getImageData().size(), std::size_t(c.washWidth) * c.washHeight * 4);
        // The item keeps the size of the raster although its image is smaller, so painting
        // stretches the wash.
        EXPECT_EQ(layer.boundingRect(), QRectF(0, 0, c.width, c.height));
    }
}

TEST(BULayerWash, BlueGetsMoreOpaqueAsTheIntensityFalls) {
    struct Case {
        float intensity;
        std::uint8_t alpha;
    };
    // The alpha is 255 x (1 - intensity), rounded and never below 0: 0.5 gives 127.5 and so 128,
    // and 1.25 gives 0 like 1.0.
    const Case cases[] = {{1.0f, 0}, {0.5f, 128}, {1.25f, 0}, {0.0f, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        BrightnessUniformity map({400, 300});
        for (auto it = map.pointBegin(); it != map.pointEnd(); ++it)
            map.getBUPoint(it->first)->intensity = c.intensity;
        // The layer is created after the intensities are set, so its first image already shows
        // them and no update is needed.
        BULayer layer(nullptr, &map, nullptr);
        const std::vector<std::uint8_t>& bytes = layer.getImageData();
        // Mismatches are counted and reported once, since a check per pixel would fill the log
        // with thousands of lines.
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < bytes.size(); i += 4)
            if (bytes[i] != 211 || bytes[i + 1] != 154 || bytes[i + 2] != 111 || bytes[i + 3] != c.alpha)
                ++wrong;
        EXPECT_EQ(wrong, 0u) << "first pixel " << int(bytes[0]) << " " << int(bytes[1]) << " " << int(bytes[2]) << " "
                             << int(bytes[3]);
    }
}

TEST(BULayerWash, ThePaintDrawsTheWashAsItStandsAndNothingAtFullIntensity) {
    BrightnessUniformity map({400, 300});
    BULayer layer(nullptr, &map, nullptr);
    // The paint over a picture of every colour, and the wash drawn over the same picture.
    const auto picture = [] {
        // 40 x 30 is the 400 x 300 raster at the painter's scale of 0.1. The colours stay within 0
        // to 255 and the alpha runs from 100 to 178, so blending over partly transparent pixels is
        // compared too.
        QImage image(40, 30, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgba(x * 6, y * 8, 255 - x * 3, 100 + x * 2));
        return image;
    };
    const auto painted = [&] {
        QImage image = picture();
        QPainter painter(&image);
        painter.scale(0.1, 0.1);
        layer.paint(&painter, nullptr, nullptr);
        return image;
    };
    const auto drawn = [&] {
        QImage image = picture();
        QPainter painter(&image);
        painter.scale(0.1, 0.1);
        // This image uses the layer's bytes without copying them, so the layer must not rebuild
        // its data before the drawing is done.
        const QImage wash(layer.getImageData().data(), layer.getImageWidth(), layer.getImageHeight(),
                          layer.getImageWidth() * 4, QImage::Format_ARGB32);
        painter.drawImage(layer.boundingRect(), wash);
        return image;
    };
    // Each intensity follows the one before in the same layer, as edits do.
    const struct {
        float intensity;
        bool transparent;
    } steps[] = {{1.0f, true}, {0.5f, false}, {1.25f, true}, {0.0f, false}, {1.0f, true}, {0.99f, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.intensity);
        for (auto it = map.pointBegin(); it != map.pointEnd(); ++it)
            map.getBUPoint(it->first)->intensity = step.intensity;
        // The intensities were written straight into the map, which tells the layer nothing, so
        // the wash has to be rebuilt by hand.
        layer.updateImageData();
        EXPECT_EQ(layer.isWashTransparent(), step.transparent);
        const QImage image = painted();
        EXPECT_EQ(image, drawn());
        // A transparent wash must leave the picture exactly as it was; the 0.99 step, with an
        // alpha of only 3, must already change it.
        EXPECT_EQ(image == picture(), step.transparent);
    }
}

TEST_F(BrightnessGridTest, WashFollowsTheEditsAndTheLayerCarriesTheGrid) {
    use({{0, 0, 1.0f}, {800, 0, 1.0f}, {0, 600, 1.0f}, {800, 600, 1.0f}});
    // Byte 3 is the alpha of the first pixel. Unlike the tests on a bare map, this one never calls
    // updateImageData(): edits through the widget and the grid have to refresh the wash
    // themselves.
    EXPECT_EQ(layer->getImageData()[3], 0);
    widget->setGlobalBrightness(0.5);  // the global intensity reaches the wash at once
    EXPECT_EQ(layer->getImageData()[3], 128);
    widget->setGlobalBrightness(1.0);
    EXPECT_EQ(layer->getImageData()[3], 0);
    grid->addSelectedPoint(0);
    grid->addSelectedPoint(1);
    grid->addSelectedPoint(2);
    grid->addSelectedPoint(3);
    key(Qt::Key_BracketLeft, Qt::AltModifier);
    EXPECT_NEAR(intensity(0), 0.99f, 1e-6);
    EXPECT_EQ(layer->getImageData()[3], 3);  // 255 x 0.01, rounded
    grid->changePointIntensities({{map->getBUPointUID(0), 0.5},
                                  {map->getBUPointUID(1), 0.5},
                                  {map->getBUPointUID(2), 0.5},
                                  {map->getBUPointUID(3), 0.5}});
    EXPECT_EQ(layer->getImageData()[3], 128);

    EXPECT_TRUE(grid->isEnabled());
    // Enabling another layer disables this one and the grid with it. The grid must then paint
    // nothing, which leaves the picture in its one transparent colour.
    canvas.setEnabledLayer(ProjectorLayer::Warp);
    EXPECT_FALSE(layer->isEnabled());
    EXPECT_FALSE(grid->isEnabled());
    const QImage image = paintGrid();
    EXPECT_TRUE(PlyraTest::isOneColour(image));
    canvas.setEnabledLayer(ProjectorLayer::BrightnessUniformity);
    EXPECT_TRUE(grid->isEnabled());
}

// ---- The projector widget ----

TEST_F(BrightnessGridTest, WidgetMirrorsThePointsAndUpdatesTheMap) {
    use({{100, 200, 1.0f}});
    // The first flip mirrors y, 600 - 200 = 400, and the second mirrors x, 800 - 100 = 700, on top
    // of the first.
    widget->flipConfiguration(true, false, false);
    EXPECT_EQ(position(0), QPointF(100, 400));
    widget->flipConfiguration(false, true, false);
    EXPECT_EQ(position(0), QPointF(700, 400));
    grid->addSelectedPoint(0);
    // Updating the map from the widget drops the selection, so code that calls it cannot rely on
    // the selected indexes afterwards.
    widget->updateBU();
    EXPECT_TRUE(selection().empty());
}

TEST_F(BrightnessGridTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    // Without a folder the test is skipped, so an ordinary run writes no picture.
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    use({{150, 150, 0.6f}, {650, 150, 0.8f}, {650, 450, 1.0f}, {150, 450, 0.9f}, {400, 300, 0.4f}}, 1.0f, true);
    map->createNewPolylineFromExistingPoints({0, 1, 2, 3, 0});
    layer->updateImageData();
    view->resize(1000, 720);
    // Resizing changes the part of the scene in view, so the view is centred again before the
    // clicks are mapped to it.
    view->centerOn(widget->mapToScene(QPointF(400, 300)));
    click({400, 300});
    click({650, 450}, Qt::ControlModifier);
    EXPECT_FALSE(PlyraTest::takeScreenshot(view.get(), folder, "BrightnessEditor", {}).isNull());
}
