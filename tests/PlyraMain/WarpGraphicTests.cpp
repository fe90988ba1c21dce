/*
 * Drives the warp editor through real mouse and key events in a graphics view and checks what
 * comes out: selection, undo commands, requests for an evaluation, and painted pixels. The
 * fixtures build one projector widget with either a radial-basis or a mesh warp, and many tests
 * run over both. Points are named by their source position, which stays the same while their
 * current position moves. Later steps of a test build on the selection, undo index and scroll that
 * earlier ones left, so the order of events matters. Expected positions are worked out from the
 * warp map itself or by simple arithmetic on the 1920 x 1080 raster.
 */
#include "PlyraMain/canvas/WarpGraphic.h"
#include "PlyraMain/canvas/CanvasGuard.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/WarpLayer.h"
#include "PlyraMain/dialogs/WarpResolutionDialog.h"
#include "PlyraUILogic/AddControlPointsCommand.h"
#include "PlyraUILogic/DeleteControlPointsCommand.h"
#include "PlyraUILogic/FlipConfigurationCommand.h"
#include "PlyraUILogic/MoveControlPointsCommand.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "PlyraControl/warp/Keystone.h"
#include "Common/CriticalSectionLock.h"
#include "Transforms/ControlPoint.h"
#include "Transforms/Mesh.h"
#include "Transforms/RadialBasisFunction.h"
#include "ModelTestSupport.h"
#include "ProjectorWidgetTestSupport.h"
#include "Screenshot.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Halvane::Transforms::ControlPoint;
using ProjectorWidgetTesting::ProjectorWidgetWorld;

// The tests write positions such as (960, 540) and (1920, 0) as plain numbers derived from this
// size, so a change here would have to be carried into them.
const int kWidth = 1920;
const int kHeight = 1080;

// A source position of the 3 x 3 grid, as the tests name the points.
struct Source {
    // The original coordinates of a control point, not where it is now. A point dragged from (960,
    // 540) to (1000, 560) is still named {960, 540}.
    double x, y;
    // Orders by x and then by y. Both the map keyed by source and sorted() depend on it. The
    // comparisons are exact, which suits whole-number grid positions.
    bool operator<(const Source& o) const { return x < o.x || (x == o.x && y < o.y); }
    bool operator==(const Source& o) const { return x == o.x && y == o.y; }
};

// Lets GoogleTest print a source as (960, 540) in its messages and traces instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Source& s) {
    return out << "(" << s.x << ", " << s.y << ")";
}

// Takes its argument by value and returns the sorted copy, so that selections can be compared
// whatever order the editor lists them in.
std::vector<Source> sorted(std::vector<Source> sources) {
    std::sort(sources.begin(), sources.end());
    return sources;
}

// Together with positionOf() this splits a point into its name and its place: this one reads the
// original coordinates, the other the current ones.
Source sourceOf(const ControlPoint* point) {
    return {point->getOriginalX(), point->getOriginalY()};
}

QPointF positionOf(const ControlPoint* point) {
    return QPointF(point->getX(), point->getY());
}

// The world of a warp editor test: one 1920 x 1080 projector widget whose warp is a 3 x 3
// radial-basis warp (a new set's) or a 3 x 3 mesh warp, edited through its own warp layer.
class WarpEditorTest : public ProjectorWidgetWorld {
protected:
    // Key events reach the editor only while it has the focus, and a scene item can have that only
    // in an active window. Activating the view here lets the tests press keys after a click.
    WarpEditorTest() {
        QApplication::setActiveWindow(view.get());
        view->activateWindow();
    }
    // The commands on the stack hold a pointer to the editor. This destructor runs before the base
    // class takes its members down, so they are destroyed while the editor still exists.
    ~WarpEditorTest() override { undoStack.clear(); }

    // Fills in widget and set, on which almost every helper below depends, so it must run before
    // they are used. The zoom comes last because it centres the view on the new widget.
    void makeWidget(bool mesh) {
        if (mesh) {
            // The device is registered under the same UID as the set made after it, which is how
            // the widget and its projector belong together.
            PlyraTest::makeFakeProjectorDevice(manager, log, L"{0000-mesh}", L"Mesh");
            const PlyraControl::Set model(PlyraProjectorUID(L"{0000-mesh}"), Point<int, 2>(kWidth, kHeight), L"Mesh",
                                          Point<int, 2>(3, 3));
            widget = addWidgetFor(PlyraMainTest::setWithMeshWarp(model), 0);
        } else {
            widget = addWidget(L"{0000-warp}", L"Warp", kWidth, kHeight);
        }
        set = widget->getSet();
        zoom(1.0);
    }
    void makeRadialWidget() { makeWidget(false); }

    WarpGraphic* editor() const { return widget->getWarpGraphic(); }
    WarpLayer* layer() const { return dynamic_cast<WarpLayer*>(widget->getLayer(ProjectorLayer::Warp)); }
    // Goes through the set's radial-basis map, so it is for radial warps only. Tests that run over
    // both kinds ask GetParam() before they call it.
    std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> function() const {
        return set->getForwardMapRBF()->getRadialBasisFunction();
    }

    void zoom(double scale) {
        // Replaces the view's transform instead of multiplying it, so zoom(1.0) after zoom(0.5) is
        // back at full size. The editor is not told: a test that depends on sizes in screen pixels
        // calls zoomChanged() as well.
        view->setTransform(QTransform::fromScale(scale, scale));
        view->centerOn(widget->mapToScene(QPointF(kWidth / 2, kHeight / 2)));
    }
    // The view is brought over `p` at every press and hover, so that points all over the raster
    // are reached at zoom 1; moves and releases of a gesture use the same scroll.
    QPoint at(QPointF p) const override { return view->mapFromScene(editor()->mapToScene(p)); }
    // The position the editor receives for a click at p. The way through whole viewport pixels
    // rounds, so an expected value has to start from this and not from p itself.
    QPointF seen(QPointF p) const { return editor()->mapFromScene(view->mapToScene(at(p))); }
    void bringOver(QPointF p) { view->centerOn(editor()->mapToScene(p)); }
    // Scrolling has to come before the position is converted, since at() works with the scroll of
    // the moment.
    void beforePress(QPointF p) override { bringOver(p); }

    void hover(QPointF p) {
        bringOver(p);
        // The pointer goes one pixel beside the place first, so that the second move is a real
        // change of position even when the pointer was there already.
        QTest::mouseMove(view->viewport(), at(p) + QPoint(1, 1));
        QTest::mouseMove(view->viewport(), at(p));
    }

    // Looks the point up by source and gives null when the warp has no such point. current() and
    // uid() dereference the result, so they are for points known to exist.
    ControlPoint* point(double x, double y) const { return editor()->getControlPoint(x, y); }
    QPointF current(double x, double y) const { return positionOf(point(x, y)); }
    std::wstring uid(double x, double y) const { return point(x, y)->getUID(); }
    std::vector<Source> selectedSources() const {
        std::vector<Source> sources;
        // The editor's set is one of pointers, whose order means nothing to a test; the result is
        // sorted by source for comparison.
        for (const ControlPoint* p : editor()->getSelectedControlPoints())
            sources.push_back(sourceOf(p));
        return sorted(sources);
    }
    /// The index of the curve of source y (horizontal) or x (vertical) = `coordinate`.
    int curve(double coordinate, bool horizontal) const {
        // The same curve has different indexes in the two kinds of warp: the row of 540 is number
        // 2 in the 3 x 3 radial warp and number 1 in the mesh. Tests therefore ask for it by
        // coordinate. No match gives -1.
        const auto& curves = editor()->getCurves();
        for (std::size_t i = 0; i < curves.size(); ++i)
            if (curves[i].coordinate == coordinate && curves[i].horizontal == horizontal)
                return int(i);
        return -1;
    }
    /// The editor alone painted on a white raster of `region` (item coordinates) at the view's
    /// zoom.
    QImage paintEditor(QRect region = QRect(-40, -40, 2000, 1160)) const {
        // The default region begins at (-40, -40), so that points and lines at or slightly outside
        // the raster's edge are painted too. The translation puts item position (0, 0) at image
        // pixel (40, 40).
        QImage image(region.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(-region.topLeft());
        QStyleOptionGraphicsItem option;
        option.exposedRect = region;
        editor()->paint(&painter, &option, nullptr);
        painter.end();
        // Remembered so that bytesAt() can turn item coordinates back into image ones. An image
        // must be read before another region is painted; with the default region several images
        // can be compared side by side.
        m_region = region;
        return image;
    }
    /// Bytes B, G, R, A of item pixel (x, y) of the last painting.
    std::vector<int> bytesAt(const QImage& image, int x, int y) const {
        // Four bytes to a pixel. In the default region item pixel (1010, 499) is row 539, byte 4 *
        // 1050 = 4200. The format stores whole 32-bit words, so blue comes first on a
        // little-endian machine.
        const uchar* p = image.constScanLine(y - m_region.top()) + 4 * (x - m_region.left());
        return {p[0], p[1], p[2], p[3]};
    }
    /// Moves the point at source (x, y) by `delta` as an undo command would.
    void movePoint(double x, double y, Point<double, 2> delta) { editor()->moveControlPoints({{uid(x, y), delta}}); }

    ProjectorWidget* widget = nullptr;
    PlyraControl::Set* set = nullptr;

private:
    mutable QRect m_region;
};

// The same world, once over each kind of warp.
class BothWarpsTest : public WarpEditorTest, public testing::WithParamInterface<bool> {
protected:
    // The parameter is true for the mesh and false for the radial warp, the same meaning
    // makeWidget() and warpKind() give it.
    BothWarpsTest() { makeWidget(GetParam()); }
};

// Becomes the last part of the test's name, so a failure says Mesh or Radial instead of a
// parameter number.
std::string warpKind(const testing::TestParamInfo<bool>& info) {
    return info.param ? "Mesh" : "Radial";
}

class RadialWarpTest : public WarpEditorTest {
protected:
    RadialWarpTest() { makeRadialWidget(); }
};

class MeshWarpTest : public WarpEditorTest {
protected:
    MeshWarpTest() { makeWidget(true); }
};

// A 5 x 5 radial-basis warp: source x 0, 480, 960, 1440, 1920 and y 0, 270, 540, 810, 1080.
class FineRadialWarpTest : public WarpEditorTest {
protected:
    FineRadialWarpTest() {
        makeRadialWidget();
        // The resolution is changed through the widget, as a user's new grid would be. Stack and
        // log are emptied afterwards, so that the tests can count commands from zero.
        widget->setInitialWarpResolution(Point<int, 2>(5, 5));
        undoStack.clear();
        undoLog.clear();
    }
    /// Every point's current position, by source.
    std::map<Source, QPointF> positions() const {
        // A copy of the values, not of pointers, so a snapshot taken before a drag stays as it was
        // while the points move.
        std::map<Source, QPointF> all;
        for (const ControlPoint* p : editor()->getControlPoints())
            all[sourceOf(p)] = positionOf(p);
        return all;
    }
};

}  // namespace

// ---- Points and curves ----

TEST_F(MeshWarpTest, AMeshGivesOneCurvePerRowThenPerColumnAndAReloadFollowsANewGrid) {
    ASSERT_NE(set->getForwardMapMesh(), nullptr);
    EXPECT_EQ(editor()->getNumCtrlPoints(), 9);
    EXPECT_EQ(widget->getNumControlPoints(), 9);
    // A mesh lists its rows from top to bottom and then its columns. The radial warp sorts by
    // coordinate instead, as its own test shows.
    EXPECT_EQ(editor()->getCurves(),
              (std::vector<WarpCurve>{{0, true}, {540, true}, {1080, true}, {0, false}, {960, false}, {1920, false}}));
    EXPECT_TRUE(editor()->getFreeformPoints().empty());

    // Selects a point and then the top row, so that the reload has both selected points and a
    // selected curve to drop.
    click(QPointF(960, 540));
    click(QPointF(480, 0));
    ASSERT_FALSE(editor()->getSelectedControlPoints().empty());
    ASSERT_FALSE(editor()->getSelectedCurves().empty());
    ForwardMapMesh* mesh = set->getForwardMapMesh();
    // Five columns by four rows make 20 points and 9 curves. Indexes 0 to 3 are the rows and 4 to
    // 8 the columns, which is what the checks on 3, 4 and 8 pin down.
    mesh->setResolution(nullptr, 5, 4);
    editor()->setToFwdMap(false, mesh);
    EXPECT_EQ(editor()->getNumCtrlPoints(), 20);
    EXPECT_EQ(editor()->getCurves().size(), 9u);
    EXPECT_TRUE(editor()->getCurves()[0].horizontal);
    EXPECT_TRUE(editor()->getCurves()[3].horizontal);
    EXPECT_FALSE(editor()->getCurves()[4].horizontal);
    EXPECT_EQ(editor()->getCurves()[8].coordinate, 1920);
    // The reload replaces the points, so pointers and curve indexes of the old grid must not
    // survive it.
    EXPECT_TRUE(editor()->getSelectedControlPoints().empty());
    EXPECT_TRUE(editor()->getSelectedCurves().empty());
    EXPECT_EQ(editor()->getActivePoint(), nullptr);
    EXPECT_EQ(editor()->getActiveCurve(), -1);
}

TEST_F(RadialWarpTest, ARadialWarpHasACurvePerRowAndColumnOfTwoPointsAndItsOffGridPointsAreFreeForm) {
    // Sorted by coordinate, with the vertical curve before the horizontal one where both have the
    // same, as at 0.
    EXPECT_EQ(editor()->getCurves(),
              (std::vector<WarpCurve>{{0, false}, {0, true}, {540, true}, {960, false}, {1080, true}, {1920, false}}));
    EXPECT_TRUE(editor()->getFreeformPoints().empty());

    // One point off the grid makes no curve; a second one in its row makes that row one, a
    // third in the column of the first that column.
    const struct {
        Source added;
        std::vector<WarpCurve> newCurves;
    } steps[] = {{{500, 300}, {}}, {{700, 300}, {{300, true}}}, {{500, 800}, {{300, true}, {500, false}}}};
    std::vector<Source> freeForm;
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::PrintToString(s.added));
        // The new point is put where the warp already maps its source, so adding it does not bend
        // the curves that are there.
        const Point<double, 2> at = function()->mapForward({s.added.x, s.added.y});
        editor()->addControlPoints({IProjectorGraphic::PointInfo_2Dim(at.x, at.y, s.added.x, s.added.y, -1, -1.0, L"")},
                                   true);
        freeForm.push_back(s.added);
        std::vector<WarpCurve> expected = {{0, false},   {0, true},    {540, true},
                                           {960, false}, {1080, true}, {1920, false}};
        // The new curves are appended and sorted into place with the editor's own rule. After the
        // third step the list runs 0 vertical, 0 horizontal, 300 horizontal, 500 vertical, 540
        // horizontal and so on.
        expected.insert(expected.end(), s.newCurves.begin(), s.newCurves.end());
        std::sort(expected.begin(), expected.end(), [](const WarpCurve& a, const WarpCurve& b) {
            return a.coordinate < b.coordinate || (a.coordinate == b.coordinate && !a.horizontal && b.horizontal);
        });
        EXPECT_EQ(editor()->getCurves(), expected);
        std::vector<Source> shown;
        for (const ControlPoint* p : editor()->getFreeformPoints())
            shown.push_back(sourceOf(p));
        // A point stays free-form even after it has helped to make a curve: (500, 300) is still
        // listed once the row of 300 exists.
        EXPECT_EQ(sorted(shown), sorted(freeForm));
        EXPECT_EQ(editor()->getNumCtrlPoints(), 9 + int(freeForm.size()));
    }
}

TEST_P(BothWarpsTest, EveryCurveHoldsOneHundredAndOneMappedSamplesThatGrowTheBounds) {
    // A corner moved out of the raster bends the warp beyond it.
    movePoint(0, 0, {-50, -30});
    movePoint(960, 540, {40, 20});
    const IForwardMap* map = set->getForwardMap();
    const QRectF bounds = editor()->calculatedBounds();
    const auto& curves = editor()->getCurves();
    const auto& polylines = editor()->getCurvePolylines();
    ASSERT_EQ(polylines.size(), curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(polylines[i].size(), 101u);
        for (int k = 0; k <= 100; ++k) {
            // Sample k lies at k percent of the raster's length. On the row of 540, k = 25 is
            // source (480, 540); the two ends, k = 0 and 100, are on the raster's edges.
            const double f = k / 100.0;
            const float x = float(curves[i].horizontal ? kWidth * f : curves[i].coordinate);
            const float y = float(curves[i].horizontal ? curves[i].coordinate : kHeight * f);
            const Point<double, 2> mapped = map->map(x, y);
            EXPECT_EQ(polylines[i][k], QPointF(mapped.x, mapped.y)) << k;
            // The tiny margin allows for rounding, since a rectangle stores its width and height
            // and computes its right and bottom edges from them.
            EXPECT_TRUE(bounds.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(polylines[i][k])) << k;
        }
    }
    // Exactly the raster, the samples and the points.
    QRectF expected(0, 0, kWidth, kHeight);
    // Growth starts from the raster, so the bounds cannot be smaller than it, even if the warp
    // pulls everything inwards. The corner moved to (-50, -30) is what sets the left and top edges
    // here.
    const auto include = [&](QPointF p) {
        expected.setLeft(std::min(expected.left(), p.x()));
        expected.setTop(std::min(expected.top(), p.y()));
        expected.setRight(std::max(expected.right(), p.x()));
        expected.setBottom(std::max(expected.bottom(), p.y()));
    };
    for (const auto& polyline : polylines)
        for (const QPointF& sample : polyline)
            include(sample);
    for (const ControlPoint* p : editor()->getControlPoints())
        include(positionOf(p));
    EXPECT_EQ(bounds, expected);
    EXPECT_NEAR(bounds.left(), -50, 1e-3);
    EXPECT_NEAR(bounds.top(), -30, 1e-3);
    // The widget's content follows the editor.
    EXPECT_EQ(widget->getContentBounds(), bounds.united(QRectF(0, 0, kWidth, kHeight)));
}

// Applies to every BothWarpsTest case, those defined further down as well, because GoogleTest
// combines tests and parameters only when the program starts.
INSTANTIATE_TEST_SUITE_P(Warps, BothWarpsTest, testing::Values(false, true), warpKind);

// ---- Hit tests ----

TEST_P(BothWarpsTest, APointIsHitInItsSquareOfFourteenScreenPixelsAndTheFirstCurveNearThePointerWins) {
    // The place tried is the point at (960, 0). At zoom 1 the square reaches 8 to the left and
    // above but only 6 to the right and below. At zoom 0.5 the same screen size covers twice as
    // many item units, so 13 to the right still hits.
    const struct {
        double scale;
        QPointF at;
        bool hit;
    } points[] = {{1.0, {952, -8}, true},   {1.0, {966, 6}, true},   {1.0, {966.5, 0}, false}, {1.0, {951.5, 0}, false},
                  {1.0, {960, 6.5}, false}, {0.5, {946, -15}, true}, {0.5, {973, 13}, true},   {0.5, {974, 0}, false}};
    for (const auto& c : points) {
        SCOPED_TRACE(QString("scale %1 at (%2, %3)").arg(c.scale).arg(c.at.x()).arg(c.at.y()).toStdString());
        zoom(c.scale);
        EXPECT_EQ(editor()->controlPointWithMouse(c.at), c.hit ? point(960, 0) : nullptr);
    }
    zoom(1.0);
    const int row = curve(540, true);
    const int column = curve(960, false);
    // At (962, 543) the row and the column are both within reach, and the one with the lower index
    // is taken: the row, at 2 against 3 in the radial warp and 1 against 4 in the mesh.
    const int first = std::min(row, column);
    // At zoom 1 a curve is found within about 5 units on either side: 4.9 hits and 5.5 does not.
    const struct {
        QPointF at;
        int curve;
    } curves[] = {{{480, 544.9}, row},    {{480, 535.1}, row}, {{480, 545.5}, -1},  {{955.1, 270}, column},
                  {{964.9, 810}, column}, {{965.5, 810}, -1},  {{962, 543}, first}, {{700, 300}, -1}};
    for (const auto& c : curves) {
        SCOPED_TRACE(QString("(%1, %2)").arg(c.at.x()).arg(c.at.y()).toStdString());
        EXPECT_EQ(editor()->curveWithMouse(c.at), c.curve);
    }

    // The pointer finds them: a point first, a curve only where no point is.
    QSignalSpy tooltipClears(editor(), &ProjectorGraphic::clearToolTip);
    hover(QPointF(962, 2));
    EXPECT_EQ(editor()->getHoverPoint(), point(960, 0));
    EXPECT_EQ(editor()->getHoverCurve(), -1);
    hover(QPointF(480, 543));
    EXPECT_EQ(editor()->getHoverPoint(), nullptr);
    EXPECT_EQ(editor()->getHoverCurve(), row);
    EXPECT_GE(tooltipClears.count(), 2);
    hover(QPointF(962, 2));
    // Sent straight to the editor, because a leave event should clear the hover state without any
    // further move of the pointer.
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    canvas.sendEvent(editor(), &leave);
    EXPECT_EQ(editor()->getHoverPoint(), nullptr);
    EXPECT_EQ(editor()->getHoverCurve(), -1);
}

// ---- Selection ----

namespace {

// The kinds of gesture a step can be. Press and Release are separate so that the selection can be
// checked while the button is still down.
enum class Act { Click, Press, Release, Key, Band };

// One gesture and the state expected right after it. The curves may be given in any order, since
// the loop sorts them by the index they have in the warp at hand.
struct SelectionStep {
    const char* what;
    Act act;
    QPointF at;  // the place, or the far corner of a band started at `from`
    Qt::KeyboardModifiers modifiers;
    std::vector<Source> selected;
    std::vector<WarpCurve> curves;
    Source active;  // (-1, -1): not checked
    int keyCode;
    QPointF from;
};

// The loop skips the check of the active point when x is negative, which no source position of the
// grid is.
const Source kUnchecked{-1, -1};

SelectionStep mouse(const char* what, Act act, QPointF at, Qt::KeyboardModifiers modifiers,
                    std::vector<Source> selected, std::vector<WarpCurve> curves = {}, Source active = kUnchecked) {
    return {what, act, at, modifiers, std::move(selected), std::move(curves), active, 0, {}};
}

// Expects that no curve is selected afterwards: an arrow key selects single points.
SelectionStep keyStep(const char* what, int key, Qt::KeyboardModifiers modifiers, std::vector<Source> selected,
                      Source active = kUnchecked) {
    return {what, Act::Key, {}, modifiers, std::move(selected), {}, active, key, {}};
}

// The press has to miss points and curves, or it would select instead of starting a band. That is
// why the bands begin at (-10, -10), outside the corner's hit square, and at (900, 500), away from
// the row of 540 and the column of 960.
SelectionStep band(const char* what, QPointF from, QPointF to, std::vector<Source> selected) {
    return {what, Act::Band, to, {}, std::move(selected), {}, kUnchecked, 0, from};
}

}  // namespace

TEST_P(BothWarpsTest, PointsAndCurvesAreSelectedByClickCtrlShiftArrowsAndBand) {
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const std::vector<Source> row540 = {{0, 540}, {960, 540}, {1920, 540}};
    // The steps run on one editor without a reset, and each expected selection follows from the
    // one before. A step put in or moved changes what those after it have to expect.
    const SelectionStep steps[] = {
        mouse("a click selects a point alone", Act::Click, {960, 540}, none, {{960, 540}}, {}, {960, 540}),
        mouse("Ctrl adds a point", Act::Click, {1920, 540}, ctrl, {{960, 540}, {1920, 540}}),
        mouse("Ctrl adds another", Act::Click, {960, 0}, ctrl, {{960, 0}, {960, 540}, {1920, 540}}),
        mouse("a press on one of several selected keeps them for a drag", Act::Press, {1920, 540}, none,
              {{960, 0}, {960, 540}, {1920, 540}}, {}, {1920, 540}),
        mouse("its release without movement leaves it alone", Act::Release, {1920, 540}, none, {{1920, 540}}),
        mouse("a click on a curve selects it and its points", Act::Click, {480, 540}, none, row540, {{540, true}}),
        mouse("Ctrl on a selected point deselects it and the curves through it", Act::Click, {960, 540}, ctrl,
              {{0, 540}, {1920, 540}}),
        mouse("a row again", Act::Click, {480, 540}, none, row540, {{540, true}}),
        mouse("Shift on a curve of the other orientation adds only it", Act::Click, {960, 270}, shift,
              {{0, 540}, {960, 0}, {960, 540}, {960, 1080}, {1920, 540}}, {{540, true}, {960, false}}),
        mouse("a click on the top row", Act::Click, {480, 0}, none, {{0, 0}, {960, 0}, {1920, 0}}, {{0, true}}),
        mouse("Shift on a row adds the rows between", Act::Click, {480, 1080}, shift,
              {{0, 0}, {0, 540}, {0, 1080}, {960, 0}, {960, 540}, {960, 1080}, {1920, 0}, {1920, 540}, {1920, 1080}},
              {{0, true}, {540, true}, {1080, true}}),
        mouse("a click on A", Act::Click, {0, 0}, none, {{0, 0}}, {}, {0, 0}),
        mouse("Shift takes the source rectangle of A and the point, A staying active", Act::Click, {960, 540}, shift,
              {{0, 0}, {0, 540}, {960, 0}, {960, 540}}, {}, {0, 0}),
        mouse("a click on nothing clears", Act::Click, {700, 300}, none, {}),
        keyStep("a plain arrow without a selection does nothing", Qt::Key_Right, none, {}),
        mouse("a click on the middle", Act::Click, {960, 540}, none, {{960, 540}}, {}, {960, 540}),
        keyStep("Right goes to the neighbour", Qt::Key_Right, none, {{1920, 540}}, {1920, 540}),
        keyStep("Shift+Up adds the one above", Qt::Key_Up, shift, {{1920, 0}, {1920, 540}}, {1920, 0}),
        keyStep("without a neighbour that way the reference is left alone", Qt::Key_Right, none, {{1920, 0}},
                {1920, 0}),
        keyStep("Down walks the grid", Qt::Key_Down, none, {{1920, 540}}, {1920, 540}),
        keyStep("and Left", Qt::Key_Left, none, {{960, 540}}, {960, 540}),
        band("a band selects exactly the points inside", {-10, -10}, {1000, 600},
             {{0, 0}, {0, 540}, {960, 0}, {960, 540}}),
        band("a second band replaces them", {900, 500}, {1930, 1090},
             {{960, 540}, {960, 1080}, {1920, 540}, {1920, 1080}}),
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        switch (s.act) {
        case Act::Click: click(s.at, s.modifiers); break;
        case Act::Press: press(s.at, s.modifiers); break;
        case Act::Release: release(s.at, s.modifiers); break;
        case Act::Key: key(s.keyCode, s.modifiers); break;
        case Act::Band:
            // The band is dragged in two moves, through the middle and then to the far corner, so
            // the selection is checked after a movement and not only a jump.
            press(s.from);
            moveTo((s.from + s.at) / 2);
            moveTo(s.at);
            release(s.at);
            break;
        }
        EXPECT_EQ(selectedSources(), sorted(s.selected));
        std::vector<WarpCurve> curves;
        // The editor keeps selected curves as indexes into getCurves(); they are turned back into
        // coordinate and direction for the comparison.
        for (int index : editor()->getSelectedCurves())
            curves.push_back(editor()->getCurves().at(index));
        std::vector<WarpCurve> expected = s.curves;
        // Uses the index in the current warp as the order, so that one expected list serves the
        // radial and the mesh warp, which number their curves differently.
        const auto byIndex = [&](const WarpCurve& a, const WarpCurve& b) {
            return curve(a.coordinate, a.horizontal) < curve(b.coordinate, b.horizontal);
        };
        std::sort(expected.begin(), expected.end(), byIndex);
        EXPECT_EQ(curves, expected);
        if (s.active.x >= 0) {
            ASSERT_NE(editor()->getActivePoint(), nullptr);
            EXPECT_EQ(sourceOf(editor()->getActivePoint()), s.active);
        }
    }
    // Selecting is not an undoable change: none of the steps may leave a command or a macro
    // behind.
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_TRUE(undoLog.empty());
    // Selecting points shows them on the projector.
    EXPECT_NE(std::find(canvas.calls.begin(), canvas.calls.end(), "updateSelectedPoints quiet"), canvas.calls.end());
}

TEST_P(BothWarpsTest, ARightPressIsPassedOnToTheWidgetAndALeftOneIsTaken) {
    // Gives the first case, a right press on empty space, a selection to clear.
    click(QPointF(960, 540));
    const struct {
        QPointF at;
        Qt::MouseButton button;
        bool accepted;
        std::vector<Source> selected;
    } cases[] = {{{700, 300}, Qt::RightButton, false, {}},
                 {{960, 0}, Qt::RightButton, false, {{960, 0}}},
                 {{480, 540}, Qt::RightButton, false, {{0, 540}, {960, 540}, {1920, 540}}},
                 {{700, 300}, Qt::LeftButton, true, {}},
                 {{0, 0}, Qt::LeftButton, true, {{0, 0}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("(%1, %2) button %3").arg(c.at.x()).arg(c.at.y()).arg(int(c.button)).toStdString());
        // Built by hand and sent to the editor alone, so that the accepted flag can be read
        // afterwards. A click through the view would hide which item took it.
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
        event.setButton(c.button);
        event.setButtons(c.button);
        event.setPos(c.at);
        event.setScenePos(editor()->mapToScene(c.at));
        // Starts out accepted, so a false result shows that the editor itself refused the event.
        event.setAccepted(true);
        canvas.sendEvent(editor(), &event);
        EXPECT_EQ(event.isAccepted(), c.accepted);
        EXPECT_EQ(selectedSources(), sorted(c.selected));
        // Ends the gesture, so that the next case does not begin with a button still held.
        QGraphicsSceneMouseEvent up(QEvent::GraphicsSceneMouseRelease);
        up.setButton(c.button);
        up.setPos(c.at);
        canvas.sendEvent(editor(), &up);
    }
}

TEST_P(BothWarpsTest, ReturnEnterAndCopyPasteGoOnToTheWidget) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool accepted;
    } cases[] = {{Qt::Key_Return, {}, false},
                 {Qt::Key_Enter, {}, false},
                 {Qt::Key_C, Qt::ControlModifier, false},
                 {Qt::Key_V, Qt::ControlModifier, false},
                 {Qt::Key_Left, {}, true},
                 {Qt::Key_Down, Qt::ControlModifier, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Nothing is selected while these keys are sent, so the arrows count as taken even when
        // they have nothing to move.
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        event.setAccepted(true);
        canvas.sendEvent(editor(), &event);
        EXPECT_EQ(event.isAccepted(), c.accepted);
    }
    // Return with the editor in focus reaches the widget, which sends the warp.
    QSignalSpy sends(widget, &ProjectorWidget::sendToProj);
    click(QPointF(960, 540));
    // The key goes to the item in focus, so without this the next lines could pass on a Return
    // that the editor had never seen.
    ASSERT_TRUE(editor()->hasFocus());
    key(Qt::Key_Return);
    ASSERT_EQ(sends.count(), 1);
    EXPECT_EQ(sends.at(0).at(0).toInt(), 1);
}

// ---- Moving ----

TEST_P(BothWarpsTest, CtrlShiftAndAltArrowsPushOneMoveOfTheSelectedPoints) {
    const struct {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        QPointF delta;
    } cases[] = {
        {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier, {1, 0}},
        {"Ctrl+Shift+Right", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, {0.1, 0}},
        {"Alt+Right", Qt::Key_Right, Qt::AltModifier, {10, 0}},
        {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, {0, 1}},
        {"Alt+Up", Qt::Key_Up, Qt::AltModifier, {0, -10}},
        {"Ctrl+Shift+Left", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, {-0.1, 0}},
    };
    click(QPointF(960, 540));
    // Two points at different places, one inside and one at a corner, show that a step moves the
    // whole selection by the same amount.
    click(QPointF(1920, 0), Qt::ControlModifier);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The undo at the end of each case leaves its command on the stack but moves the index
        // back to 0. The next push replaces that command, which is why index and count both become
        // index + 1.
        const int index = undoStack.index();
        key(c.key, c.modifiers);
        ASSERT_EQ(undoStack.index(), index + 1);
        ASSERT_EQ(undoStack.count(), index + 1);
        const QUndoCommand* command = undoStack.command(index);
        EXPECT_NE(dynamic_cast<const MoveControlPointsCommand*>(command), nullptr);
        EXPECT_EQ(command->text(), QString("Move Control Points"));
        // Both points moved on the push, by the step.
        EXPECT_NEAR(current(960, 540).x(), 960 + c.delta.x(), 1e-4);
        EXPECT_NEAR(current(960, 540).y(), 540 + c.delta.y(), 1e-4);
        EXPECT_NEAR(current(1920, 0).x(), 1920 + c.delta.x(), 1e-4);
        EXPECT_NEAR(current(1920, 0).y(), 0 + c.delta.y(), 1e-4);
        // Undone within the loop, so that each case measures its step from the untouched positions
        // and the small steps do not add up.
        undoStack.undo();
        EXPECT_NEAR(current(960, 540).x(), 960, 1e-4);
        EXPECT_NEAR(current(1920, 0).y(), 0, 1e-4);
    }
    EXPECT_TRUE(pushFailures.empty());
    // Nothing selected, nothing to push.
    click(QPointF(700, 300));
    const int count = undoStack.count();
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(undoStack.count(), count);
}

TEST_P(BothWarpsTest, ADragIsOneUndoMovementOfOneMoveThatItsFirstRedoLeavesWhereTheDragPutThePoints) {
    // The press further down lands on a point that is already selected, so it keeps both points
    // for the drag instead of selecting one alone.
    click(QPointF(960, 540));
    click(QPointF(960, 1080), Qt::ControlModifier);
    QSignalSpy evaluations(widget, &ProjectorWidget::requestWarpEval);
    undoLog.clear();

    press(QPointF(960, 540));
    moveTo(QPointF(980, 545));
    // During the drag the points move directly and the macro is open but empty; the command is
    // pushed at the release.
    EXPECT_EQ(current(960, 540), QPointF(980, 545));  // live, before any command
    EXPECT_EQ(undoLog, std::vector<QString>{"begin Undo Movement"});
    moveTo(QPointF(1000, 560));
    // An evaluation is asked for once per finished change, not on each movement of the pointer.
    EXPECT_EQ(evaluations.count(), 0);
    release(QPointF(1000, 560));

    EXPECT_EQ(undoLog, (std::vector<QString>{"begin Undo Movement", "push Move Control Points", "end"}));
    ASSERT_EQ(undoStack.count(), 1);
    const QUndoCommand* macro = undoStack.command(0);
    EXPECT_EQ(macro->text(), QString("Undo Movement"));
    ASSERT_EQ(macro->childCount(), 1);
    EXPECT_NE(dynamic_cast<const MoveControlPointsCommand*>(macro->child(0)), nullptr);
    // Pushing a command runs its redo at once. The points are at their end already, so a redo that
    // added the move again would put this one at (1040, 580). The second point has the same move
    // of (40, 20), from 1080 to 1100.
    EXPECT_EQ(current(960, 540), QPointF(1000, 560));
    EXPECT_EQ(current(960, 1080), QPointF(1000, 1100));
    EXPECT_EQ(evaluations.count(), 1);
    // The drag keeps its selection; the samples follow the points.
    EXPECT_EQ(selectedSources(), (std::vector<Source>{{960, 540}, {960, 1080}}));
    // The last sample of the column of 960 is its lower end, source (960, 1080), so it has to lie
    // on the dragged point.
    const QPointF end = editor()->getCurvePolylines().at(curve(960, false)).back();
    EXPECT_NEAR(end.x(), 1000, 1e-3);
    EXPECT_NEAR(end.y(), 1100, 1e-3);

    undoStack.undo();
    EXPECT_EQ(current(960, 540), QPointF(960, 540));
    EXPECT_EQ(current(960, 1080), QPointF(960, 1080));
    EXPECT_EQ(evaluations.count(), 2);
    undoStack.redo();
    EXPECT_EQ(current(960, 540), QPointF(1000, 560));
    EXPECT_EQ(evaluations.count(), 3);
    EXPECT_TRUE(pushFailures.empty());
}

// ---- Adding ----

TEST_F(RadialWarpTest, AltClickAddsAFreeFormPointWhereTheWarpMapsTheSourceUnderThePointer) {
    // Bends the warp, so that the place under the pointer and its source differ; on a flat warp a
    // mix-up of the two would not show.
    movePoint(960, 540, {40, 20});
    struct Case {
        const char* what;
        QPointF at;  // for the snap: the offset from the row's sample at source x 480
        bool clampX, clampY, snapY;
    };
    const Case cases[] = {
        {"on empty space", {700, 300}, false, false, false},
        {"beyond the right edge: clamped to it", {1930, 300}, true, false, false},
        {"above the top edge: clamped to it", {700, -10}, false, true, false},
        {"on a curve: snapped onto it", {0, 3}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sample 25 of the row is source x 1920 * 25 / 100 = 480. Three units below it is near
        // enough to the curve to snap and far from the points at 0 and 960.
        const QPointF at = c.snapY ? editor()->getCurvePolylines().at(curve(540, true)).at(25) + c.at : c.at;
        bringOver(at);
        const QPointF pos = seen(at);
        if (c.snapY) {
            ASSERT_EQ(editor()->curveWithMouse(pos), curve(540, true));
        }
        // The route the editor has to take, worked out apart from it: back through the warp to a
        // source, clamp or snap that source, then forward again for the position.
        Point<double, 2> expected = function()->mapBackward({pos.x(), pos.y()});
        if (c.clampX) {
            // Makes sure the case does leave the raster, so that the clamp is put to work and not
            // passed by.
            EXPECT_GT(expected.x, kWidth);
        }
        if (c.clampY) {
            EXPECT_LT(expected.y, 0);
        }
        expected.x = std::clamp(expected.x, 0.0, double(kWidth));
        expected.y = c.snapY ? 540.0 : std::clamp(expected.y, 0.0, double(kHeight));
        // Maps the corrected source and not the pointer. A clamped or snapped point is therefore
        // put where the warp has that source, and adding it leaves the warp as it was.
        const Point<double, 2> mapped = function()->mapForward(expected);
        const int count = undoStack.count();
        const int points = editor()->getNumCtrlPoints();

        click(at, Qt::AltModifier);
        ASSERT_EQ(undoStack.count(), count + 1);
        const QUndoCommand* command = undoStack.command(count);
        EXPECT_NE(dynamic_cast<const AddControlPointsCommand*>(command), nullptr);
        EXPECT_EQ(command->text(), QString("Add Control Point"));
        ASSERT_EQ(editor()->getNumCtrlPoints(), points + 1);
        ASSERT_EQ(editor()->getSelectedControlPoints().size(), 1u);
        const ControlPoint* added = *editor()->getSelectedControlPoints().begin();
        EXPECT_EQ(editor()->getActivePoint(), added);
        EXPECT_NEAR(added->getOriginalX(), expected.x, 1e-3);
        EXPECT_NEAR(added->getOriginalY(), expected.y, 1e-3);
        if (c.clampX) {
            // A clamped coordinate is exactly the edge, with no tolerance, just as a snapped one
            // is exactly the row's 540. Otherwise the point would not count as lying on that line.
            EXPECT_EQ(added->getOriginalX(), kWidth);
        }
        if (c.clampY) {
            EXPECT_EQ(added->getOriginalY(), 0);
        }
        if (c.snapY) {
            EXPECT_EQ(added->getOriginalY(), 540);
        }
        EXPECT_NEAR(added->getX(), mapped.x, 1e-3);
        EXPECT_NEAR(added->getY(), mapped.y, 1e-3);
        // Also true of the snapped point: lying on the row of 540 does not make it a grid point.
        EXPECT_NE(std::find(editor()->getFreeformPoints().begin(), editor()->getFreeformPoints().end(), added),
                  editor()->getFreeformPoints().end());
    }
    EXPECT_TRUE(pushFailures.empty());

    // On a point Alt+click selects it and adds nothing.
    const int count = undoStack.count();
    // The point at (0, 540) has not been moved, so it is still found at its source position.
    click(QPointF(0, 540), Qt::AltModifier);
    EXPECT_EQ(undoStack.count(), count);
    EXPECT_EQ(selectedSources(), (std::vector<Source>{{0, 540}}));

    // Undo takes the last point back out, redo puts the same one back.
    const ControlPoint* last = editor()->getControlPoints().back();
    // UID and source are copied before the undo, because the point the pointer refers to is taken
    // out of the editor by it.
    const std::wstring lastUID = last->getUID();
    const Source lastSource = sourceOf(last);
    undoStack.undo();
    // Nine grid points and four added by the cases make 13; without the last there are 12.
    EXPECT_EQ(editor()->getNumCtrlPoints(), 12);
    EXPECT_EQ(editor()->getControlPoint(lastSource.x, lastSource.y), nullptr);
    undoStack.redo();
    EXPECT_EQ(editor()->getNumCtrlPoints(), 13);
    ASSERT_NE(editor()->getControlPoint(lastSource.x, lastSource.y), nullptr);
    EXPECT_EQ(editor()->getControlPoint(lastSource.x, lastSource.y)->getUID(), lastUID);
}

TEST_F(MeshWarpTest, AltClickAddsNothingToAMeshAndSelectsAsAPlainClick) {
    // Leaves a point selected, so that the empty selection after the Alt+click shows it worked as
    // a plain click on nothing.
    click(QPointF(960, 540));
    click(QPointF(700, 300), Qt::AltModifier);
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_EQ(editor()->getNumCtrlPoints(), 9);
    EXPECT_TRUE(editor()->getSelectedControlPoints().empty());
    click(QPointF(480, 540), Qt::AltModifier);
    EXPECT_EQ(selectedSources(), (std::vector<Source>{{0, 540}, {960, 540}, {1920, 540}}));
    click(QPointF(960, 0), Qt::AltModifier);
    EXPECT_EQ(selectedSources(), (std::vector<Source>{{960, 0}}));
    // The context menu takes its place from the positions stored here, so they have to be set
    // before the call that adds. On a mesh that way adds nothing either.
    layer()->setRightClickPositions(QPointF(700, 300), QPointF());
    layer()->addPointAtRightClickMousePos();
    EXPECT_EQ(undoStack.count(), 0);
}

TEST_F(RadialWarpTest, TheContextMenusAddSelectsAPointUnderItOrAddsOne) {
    // The stored position lies on the point of (960, 0), so the menu's command selects it. The
    // second position, (300, 700), is free and gets a new point, the tenth.
    layer()->setRightClickPositions(QPointF(960, 0), QPointF());
    layer()->addPointAtRightClickMousePos();
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_EQ(selectedSources(), (std::vector<Source>{{960, 0}}));
    layer()->setRightClickPositions(QPointF(300, 700), QPointF());
    layer()->addPointAtRightClickMousePos();
    ASSERT_EQ(undoStack.count(), 1);
    EXPECT_EQ(editor()->getNumCtrlPoints(), 10);
    ASSERT_EQ(selectedSources().size(), 1u);
    EXPECT_NEAR(selectedSources()[0].x, 300, 1e-3);
    EXPECT_NEAR(selectedSources()[0].y, 700, 1e-3);
}

// ---- Deleting ----

TEST_F(RadialWarpTest, DeleteNamesTheSelectedPointsButTheCornersAndUndoGivesThemBackWithTheirUIDs) {
    // Moves the point without a command, so the undo log begins with the deletion. The point is
    // then clicked at its new place, (960, 30), and the undo has to bring it back there and not to
    // (960, 0).
    movePoint(960, 0, {0, 30});
    // Copied before the deletion, since the points cannot be asked afterwards. An undo has to give
    // back the same UIDs, because other commands name points by them.
    const std::wstring top = uid(960, 0), middle = uid(960, 540), corner = uid(0, 0);
    click(QPointF(0, 0));
    click(QPointF(960, 30), Qt::ControlModifier);
    click(QPointF(960, 540), Qt::ControlModifier);
    ASSERT_EQ(selectedSources(), (std::vector<Source>{{0, 0}, {960, 0}, {960, 540}}));
    QSignalSpy evaluations(widget, &ProjectorWidget::requestWarpEval);
    QSignalSpy moved(editor(), &ProjectorGraphic::ctrlPtsMoved);

    key(Qt::Key_Delete);
    EXPECT_EQ(undoLog, std::vector<QString>{"push Delete Control Points"});
    ASSERT_EQ(undoStack.count(), 1);
    EXPECT_NE(dynamic_cast<const DeleteControlPointsCommand*>(undoStack.command(0)), nullptr);
    // Three points are selected but two go, because corners are kept: 9 - 2 = 7. The count is
    // checked on the editor and on the function below it, which must not drift apart.
    EXPECT_EQ(editor()->getNumCtrlPoints(), 7);
    EXPECT_EQ(function()->numPoints(), 7);
    EXPECT_EQ(uid(0, 0), corner);
    // Of the column of 960 only (960, 1080) is left, and a radial curve needs two points.
    EXPECT_EQ(point(960, 0), nullptr);
    EXPECT_TRUE(editor()->getSelectedControlPoints().empty());
    // The column of 960 keeps one point: no curve any more.
    const std::vector<WarpCurve> without = {{0, false}, {0, true}, {540, true}, {1080, true}, {1920, false}};
    EXPECT_EQ(editor()->getCurves(), without);
    EXPECT_EQ(editor()->getCurvePolylines().size(), without.size());
    EXPECT_EQ(evaluations.count(), 1);

    undoStack.undo();
    EXPECT_EQ(editor()->getNumCtrlPoints(), 9);
    EXPECT_EQ(uid(960, 0), top);
    EXPECT_EQ(uid(960, 540), middle);
    EXPECT_EQ(current(960, 0), QPointF(960, 30));
    EXPECT_EQ(current(960, 540), QPointF(960, 540));
    EXPECT_EQ(editor()->getCurves().size(), 6u);
    // The point put back at its moved place changes the warp back: its lines and blends follow.
    EXPECT_EQ(evaluations.count(), 2);
    EXPECT_GE(moved.count(), 2);

    undoStack.redo();
    EXPECT_EQ(editor()->getNumCtrlPoints(), 7);
    EXPECT_EQ(editor()->getCurves(), without);
    EXPECT_EQ(evaluations.count(), 3);
    EXPECT_TRUE(pushFailures.empty());
}

TEST_F(RadialWarpTest, ASelectionOfCornersAloneIsClearedWithNothingPushed) {
    // Both selected points are corners. With none left to delete, an empty command must not reach
    // the stack, but the selection is dropped all the same.
    click(QPointF(0, 0));
    click(QPointF(1920, 1080), Qt::ControlModifier);
    key(Qt::Key_Delete);
    EXPECT_TRUE(undoLog.empty());
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_TRUE(editor()->getSelectedControlPoints().empty());
    EXPECT_EQ(editor()->getNumCtrlPoints(), 9);
    EXPECT_TRUE(widget->canDeleteSelectedPointsFromLayer() == false);
}

TEST_F(RadialWarpTest, ADeletionNamingACornerKeepsItAndEveryStepLeavesTheCurvesUpToDate) {
    // Another caller's command may name a corner: it stays, the others go, and a redo from the
    // stack refreshes the curves as the first run did.
    const std::wstring corner = uid(0, 0);
    // Pushed directly, past the filter that the Delete key applies, so the command itself has to
    // leave the corner out.
    undoStack.push(new DeleteControlPointsCommand(editor(), {corner, uid(960, 0), uid(960, 540)}, false, nullptr));
    const std::vector<WarpCurve> without = {{0, false}, {0, true}, {540, true}, {1080, true}, {1920, false}};
    EXPECT_EQ(editor()->getCurves(), without);
    EXPECT_EQ(uid(0, 0), corner);
    undoStack.undo();
    // The corner, still there, is not added a second time.
    EXPECT_EQ(editor()->getNumCtrlPoints(), 9);
    // The function is counted as well: a corner added twice would show up here as a tenth point.
    EXPECT_EQ(function()->numPoints(), 9);
    EXPECT_EQ(editor()->getCurves().size(), 6u);
    undoStack.redo();
    EXPECT_EQ(editor()->getNumCtrlPoints(), 7);
    EXPECT_EQ(editor()->getCurves(), without);
    for (const auto& polyline : editor()->getCurvePolylines())
        EXPECT_EQ(polyline.size(), 101u);
}

TEST_F(MeshWarpTest, DeleteDoesNothingOnAMesh) {
    click(QPointF(960, 540));
    // The answer is true for a mesh too, so it does not mean that a deletion will follow. Both
    // ways to delete, the key and the widget's call, then leave points and selection alone.
    EXPECT_TRUE(widget->canDeleteSelectedPointsFromLayer());
    key(Qt::Key_Delete);
    widget->deleteSelectedPointsFromLayer();
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_EQ(editor()->getNumCtrlPoints(), 9);
    EXPECT_EQ(selectedSources(), (std::vector<Source>{{960, 540}}));
}

// ---- Reset and flip ----

TEST_P(BothWarpsTest, ResetIsOneMacroThatMovesTheMovedPointsBackAndEmptiesTheLines) {
    // On an untouched warp there is nothing to move back, and not even an empty macro may appear.
    widget->applyResetToLayer();
    EXPECT_TRUE(undoLog.empty());
    EXPECT_EQ(undoStack.count(), 0);

    // Two nudges make two commands: (960, 0) goes to (961, 0) and (0, 540) to (0, 550). The reset
    // is the third entry, command(2).
    click(QPointF(960, 0));
    key(Qt::Key_Right, Qt::ControlModifier);
    click(QPointF(0, 540));
    key(Qt::Key_Down, Qt::AltModifier);
    editor()->updateLineSegments({{1, 2, 3, 4, 1}, {5, 6, 7, 8, 2}});
    ASSERT_EQ(editor()->getLineSegments().size(), 2u);
    undoLog.clear();

    widget->applyResetToLayer();
    EXPECT_EQ(undoLog, (std::vector<QString>{"begin Reset Warp", "push Move Control Points", "end"}));
    ASSERT_EQ(undoStack.count(), 3);
    const QUndoCommand* macro = undoStack.command(2);
    EXPECT_EQ(macro->text(), QString("Reset Warp"));
    ASSERT_EQ(macro->childCount(), 1);
    EXPECT_NE(dynamic_cast<const MoveControlPointsCommand*>(macro->child(0)), nullptr);
    EXPECT_EQ(current(960, 0), QPointF(960, 0));
    EXPECT_EQ(current(0, 540), QPointF(0, 540));
    EXPECT_TRUE(editor()->getLineSegments().empty());

    // Takes back the reset alone, so the points return to their nudged places and not to the grid.
    undoStack.undo();
    EXPECT_EQ(current(960, 0), QPointF(961, 0));
    EXPECT_EQ(current(0, 540), QPointF(0, 550));
    EXPECT_TRUE(pushFailures.empty());
}

TEST_P(BothWarpsTest, AFlipMirrorsAboutTheMiddleOfTheInputAndItsUndoMirrorsBack) {
    // Off the axes in both directions, so that a flip about the wrong line would give other
    // numbers.
    movePoint(960, 0, {10, 20});
    click(QPointF(0, 0));
    QSignalSpy evaluations(widget, &ProjectorWidget::requestWarpEval);

    layer()->flipPoints(true, false);
    // The vertical flip takes y to 1080 - y: 20 becomes 1060, while x stays 970. Only the current
    // position is mirrored; the source remains (960, 0), which is why point() still finds it.
    EXPECT_EQ(current(960, 0), QPointF(970, 1060));
    EXPECT_EQ(current(0, 0), QPointF(0, 1080));
    EXPECT_EQ(current(1920, 1080), QPointF(1920, 0));
    EXPECT_EQ(sourceOf(point(960, 0)), (Source{960, 0}));
    // Reloaded: the selection is gone, the samples follow.
    EXPECT_TRUE(editor()->getSelectedControlPoints().empty());
    // The curve of source y 0 begins at the point of (0, 0), which is now at the bottom.
    const QPointF start = editor()->getCurvePolylines().at(curve(0, true)).front();
    EXPECT_NEAR(start.x(), 0, 1e-3);
    EXPECT_NEAR(start.y(), 1080, 1e-3);
    EXPECT_EQ(evaluations.count(), 1);
    layer()->flipPoints(true, false);
    EXPECT_EQ(current(960, 0), QPointF(970, 20));

    // Through the projector's flip, undoable: left to right about x = 960.
    undoStack.push(new FlipConfigurationCommand(widget, false, false, true));
    // The other direction takes x to 1920 - x: 970 becomes 950, and the left edge goes to 1920.
    EXPECT_EQ(current(960, 0), QPointF(950, 20));
    EXPECT_EQ(current(0, 540), QPointF(1920, 540));
    undoStack.undo();
    EXPECT_EQ(current(960, 0), QPointF(970, 20));
    EXPECT_EQ(current(0, 540), QPointF(0, 540));
}

TEST_F(RadialWarpTest, TheGridSizePopUpPushesAChangeOfTheWarpResolutionThatTheEditorFollows) {
    renderWidget(widget);  // lays the title bar out
    const QRectF button = widget->getGridSizeButtonRect();
    ASSERT_FALSE(button.isEmpty());
    // Scrolls the button into the viewport before its position is converted for the click.
    view->centerOn(widget->mapToScene(button.center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(widget->mapToScene(button.center())));
    WarpResolutionDialog* dialog = nullptr;
    // The click returns with the dialog open, so it can be looked up among the top-level windows.
    // Hidden dialogs are passed over.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<WarpResolutionDialog*>(w); found && found->isVisible())
            dialog = found;
    ASSERT_NE(dialog, nullptr);
    for (const auto& [name, text] : {std::pair("valueWarpResX", "5"), std::pair("valueWarpResY", "4")}) {
        auto* field = dialog->findChild<QLineEdit*>(name);
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // Typing replaces the selected text; without this the digits would be added to the number
        // already there.
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    QTest::mouseClick(dialog->findChild<QPushButton*>("pBtnOK"), Qt::LeftButton);

    ASSERT_EQ(undoStack.count(), 1);
    EXPECT_EQ(undoStack.text(0), QString("Change Warp Resolution"));
    EXPECT_TRUE(pushFailures.empty());
    // 5 x 4 points are 20, with 5 + 4 = 9 curves. The undo brings back 3 x 3 with 3 + 3 = 6.
    EXPECT_EQ(editor()->getNumCtrlPoints(), 20);
    EXPECT_EQ(editor()->getCurves().size(), 9u);
    undoStack.undo();
    EXPECT_EQ(editor()->getNumCtrlPoints(), 9);
    EXPECT_EQ(editor()->getCurves().size(), 6u);
}

// ---- Evaluations ----

TEST_F(RadialWarpTest, TheEditorAsksForAnEvaluationWhenMadeAndAfterEveryChangeOfTheWarp) {
    QSignalSpy evaluations(widget, &ProjectorWidget::requestWarpEval);
    QGraphicsRectItem holder;
    canvas.addItem(&holder);
    {
        // Lives in a block of its own, so that it is gone before its parent item is taken out of
        // the scene. Its constructor alone accounts for the one request.
        WarpGraphic made(set->getForwardMap(), view.get(), widget, &holder);
        EXPECT_EQ(evaluations.count(), 1);
    }
    canvas.removeItem(&holder);

    // Each step has to ask exactly once: no request would leave old lines on show, and a second
    // would repeat the work. The new grid is the last step because the checks after the loop count
    // its 20 points.
    const struct {
        const char* what;
        std::function<void()> step;
    } steps[] = {
        {"a command's move",
         [&] {
             movePoint(960, 540, {3, 4});
         }},
        {"a reload", [&] { editor()->setToFwdMap(false, nullptr); }},
        {"a reload of a new map", [&] { editor()->setToFwdMap(false, set->getForwardMap()); }},
        {"the widget's new warp", [&] { widget->updateWarp(); }},
        {"a drag's release", [&] { drag(QPointF(0, 540), QPointF(10, 545)); }},
        {"a new grid of the widget", [&] { widget->setInitialWarpResolution(Point<int, 2>(5, 4)); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        evaluations.clear();
        s.step();
        EXPECT_EQ(evaluations.count(), 1);
    }
    EXPECT_EQ(editor()->getNumCtrlPoints(), 20);
    EXPECT_EQ(editor()->getCurves().size(), 9u);
    // Selecting asks for nothing.
    evaluations.clear();
    click(QPointF(960, 540));
    key(Qt::Key_Right);
    EXPECT_EQ(evaluations.count(), 0);
}

namespace {

// A canvas scene of its own, without an application model, in the world's view.
class WarpOnCanvasTest : public PlyraTest::CanvasWorld {
protected:
    WarpOnCanvasTest() {
        // The scene is a member and already built when this body runs. The widget is added after
        // the view shows the scene, with the set it refers to made first.
        showWithUndo(&canvas);
        set = std::make_unique<PlyraControl::Set>(PlyraProjectorUID(L"{0000-canvas}"), Point<int, 2>(kWidth, kHeight),
                                                  L"Canvas", Point<int, 2>(3, 3));
        widget = canvas.addProjectorWidget(set.get());
    }
    ~WarpOnCanvasTest() override {
        // The commands go before the widget they point to, and the view lets go of the scene
        // before the scene member is destroyed.
        undoStack.clear();
        view->setScene(nullptr);
    }
    WarpGraphic* editor() const { return widget->getWarpGraphic(); }

    std::unique_ptr<PlyraControl::Set> set;  // outlives the scene's widget
    CanvasScene canvas{view.get(), nullptr};
    ProjectorWidget* widget = nullptr;
};

}  // namespace

TEST_F(WarpOnCanvasTest, OnlyAReloadOfANewResolutionTellsTheCanvas) {
    QSignalSpy changed(&canvas, &CanvasScene::warpResolutionChanged);
    // The first argument says whether the resolution is new. Both calls reload the same map, but
    // only the one with true sends the signal.
    editor()->setToFwdMap(false, nullptr);
    EXPECT_EQ(changed.count(), 0);
    editor()->setToFwdMap(true, nullptr);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(WarpOnCanvasTest, TheCanvasModesReachTheEditorAndAPressSelectsItsWidgetAlone) {
    // The modes belong to the canvas, which passes them on. An editor rebuilt by
    // initializeLayers() is a new object and has to be given them again.
    canvas.setSpringMode(true);
    canvas.setOffsetLabels(true);
    canvas.setKeystoneMode(true);
    EXPECT_TRUE(editor()->getSpringMode());
    EXPECT_TRUE(editor()->getOffsetLabels());
    EXPECT_TRUE(editor()->getKeystoneMode());
    // A rebuilt editor starts in them.
    widget->initializeLayers();
    EXPECT_TRUE(editor()->getSpringMode());
    EXPECT_TRUE(editor()->getOffsetLabels());
    EXPECT_TRUE(editor()->getKeystoneMode());
    canvas.setKeystoneMode(false);
    EXPECT_FALSE(editor()->getKeystoneMode());

    set->setCanvasPosition(Point<int, 2>(1, 0));
    auto other = std::make_unique<PlyraControl::Set>(PlyraProjectorUID(L"{0001-canvas}"),
                                                     Point<int, 2>(kWidth, kHeight), L"Other", Point<int, 2>(3, 3));
    ProjectorWidget* second = canvas.addProjectorWidget(other.get());
    // Both widgets are selected at first, so the click has something to deselect.
    second->setSelected(true);
    widget->setSelected(true);
    view->centerOn(editor()->mapToScene(QPointF(960, 540)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->mapFromScene(editor()->mapToScene(QPointF(960, 540))));
    EXPECT_TRUE(widget->isSelected());
    EXPECT_FALSE(second->isSelected());
    // The second set is local to this test and goes at its end, while the canvas lives on until
    // the fixture is destroyed. Its widget must therefore be removed first.
    canvas.removeProjectorWidget(PlyraProjectorUID(L"{0001-canvas}"));
}

// ---- The warp layer ----

TEST_F(RadialWarpTest, TheEditorFollowsTheLayersEnabledState) {
    ASSERT_NE(layer(), nullptr);
    EXPECT_TRUE(editor()->isEnabled());
    layer()->setEnabled(false);
    EXPECT_FALSE(editor()->isEnabled());
    layer()->setEnabled(true);
    EXPECT_TRUE(editor()->isEnabled());
    // Choosing another layer disables the editor. Its empty shape matters then, since an item
    // without a shape takes no mouse events from the layer in use.
    canvas.setEnabledLayer(ProjectorLayer::Mask);
    EXPECT_FALSE(editor()->isEnabled());
    EXPECT_TRUE(editor()->shape().isEmpty());
    canvas.setEnabledLayer(ProjectorLayer::Warp);
    EXPECT_TRUE(editor()->isEnabled());
}

TEST_F(RadialWarpTest, UndoingAWarpCommandWhileAnotherLayerIsEnabledAsksForTheWarpLayerFirst) {
    click(QPointF(960, 540));
    key(Qt::Key_Right, Qt::AltModifier);
    ASSERT_EQ(current(960, 540), QPointF(970, 540));
    canvas.setEnabledLayer(ProjectorLayer::Mask);

    std::vector<std::pair<ProjectorLayer, QPointF>> asked;
    // The connection ends with this object. It is declared after the list the lambda writes to, so
    // it is destroyed before it.
    QObject context;
    QObject::connect(widget, &ProjectorWidget::setActiveLayer, &context, [&](ProjectorLayer requested) {
        // Records where the point is at the moment of the request. At 970 the undo has not yet
        // touched it, which shows that the layer is switched first and the points change
        // afterwards.
        asked.emplace_back(requested, current(960, 540));
        canvas.setEnabledLayer(requested);  // as the canvas does
    });
    QSignalSpy focus(widget, &ProjectorWidget::focusProjector);
    undoStack.undo();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, ProjectorLayer::Warp);
    EXPECT_EQ(asked[0].second, QPointF(970, 540));  // before the points change
    EXPECT_EQ(current(960, 540), QPointF(960, 540));
    EXPECT_EQ(focus.count(), 1);
    EXPECT_TRUE(editor()->isEnabled());
    // With Warp enabled nothing is asked.
    undoStack.redo();
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(RadialWarpTest, ALayerWithoutAWarpHasNoEditorAndAnswersNoPoints) {
    // Made with no map. The calls below must each return without touching an editor that does not
    // exist, and push nothing.
    WarpLayer bare(view.get(), nullptr, widget);
    EXPECT_EQ(bare.getWarpGraphic(), nullptr);
    EXPECT_TRUE(bare.getSelectedPoints().empty());
    EXPECT_FALSE(bare.canDeleteSelectedPoints());
    bare.reset();
    bare.addPointAtRightClickMousePos();
    bare.deleteSelectedPoints();
    bare.flipPoints(true, true);
    bare.focusEditor();
    EXPECT_EQ(undoStack.count(), 0);
    // The widget's own layer answers its editor's points.
    click(QPointF(960, 540));
    ASSERT_EQ(layer()->getSelectedPoints().size(), 1u);
    // The layer answers with float positions, the widget with whole numbers.
    EXPECT_EQ(layer()->getSelectedPoints()[0], (Point<float, 2>{960, 540}));
    EXPECT_EQ(widget->getSelectedPoints(), (std::vector<Point<int, 2>>{{960, 540}}));
}

// ---- Failures reach the error guard ----

TEST_F(RadialWarpTest, AnEditorWithoutACanvasShowsTheRefusedCommandAndClosesItsDrag) {
    ForwardMapRBF warp(Point<int, 2>(800, 600), 3, 3);
    QGraphicsRectItem holder;
    // Far to the right of the 1920-wide widget and above it in stacking order, so clicks there
    // reach the bare editor and nothing else.
    holder.setPos(4000, 0);
    holder.setZValue(100);
    canvas.addItem(&holder);
    // The editor gets no projector widget, and so has no canvas through which its commands could
    // run. It refers to the local warp, so it has to be destroyed before that goes out of scope.
    auto bare = std::make_unique<WarpGraphic>(&warp, view.get(), nullptr, &holder);
    wireUndo(bare.get());
    const auto through = [&](QPointF p) { return view->mapFromScene(bare->mapToScene(p)); };
    view->centerOn(bare->mapToScene(QPointF(400, 300)));

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, through(QPointF(400, 300)));
    ASSERT_EQ(bare->getSelectedControlPoints().size(), 1u);
    QTest::keyClick(view->viewport(), Qt::Key_Right, Qt::ControlModifier);
    // The refused command throws inside an event handler; an exception must not pass through Qt's
    // event loop, so it ends as a message instead.
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, 3);
    EXPECT_EQ(messages.messages()[0].title, QString("Error"));
    EXPECT_EQ(messages.messages()[0].text, QString("The canvas scene cannot be null!"));

    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, through(QPointF(400, 300)));
    QMouseEvent move(QEvent::MouseMove, QPointF(through(QPointF(420, 310))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, through(QPointF(420, 310)));
    // The macro opened by the drag is closed although its command was refused. Left open, it would
    // swallow the commands that follow and block undo.
    EXPECT_EQ(undoLog, (std::vector<QString>{"begin Undo Movement", "end"}));
    EXPECT_EQ(messages.messages().size(), 2u);
    EXPECT_EQ(undoStack.count(), 1);  // the empty macro

    try {
        bare->getPointInformation(L"no such point");
        ADD_FAILURE() << "no exception";
    } catch (const PlyraException& e) {
        EXPECT_EQ(e.getExceptionType(), PlyraException::GeneralError);
        EXPECT_EQ(e.getMessage(), L"A point with a matching UID could not be found");
    }
    // A command that names a point the warp lacks is refused where the canvas runs it.
    EXPECT_FALSE(CanvasGuard::run([&] { DeleteControlPointsCommand(editor(), {L"no such point"}, false, nullptr); }));
    // The command's constructor throws on the unknown UID, before anything is changed, so the
    // third message comes and the nine points stay.
    ASSERT_EQ(messages.messages().size(), 3u);
    EXPECT_EQ(messages.messages()[2].kind, 3);
    EXPECT_EQ(messages.messages()[2].title, QString("Error"));
    EXPECT_EQ(messages.messages()[2].text, QString("A point with a matching UID could not be found"));
    EXPECT_EQ(editor()->getNumCtrlPoints(), 9);
    // The editor goes first, then its parent item leaves the scene.
    bare.reset();
    canvas.removeItem(&holder);
}

// ---- Spring mode ----

TEST_F(FineRadialWarpTest, SpringDragsTheSelectedRowsAlongFallingOffToTheEdgesAsOneUndoableMove) {
    // The share falls off in a straight line from the selection to the raster's edge. With (960,
    // 540) dragged by 10, the point at 480 is halfway to the edge and moves 5. Between two
    // selected points the share is 1, so the one at 960 moves the full 10. From the corner (1920,
    // 0) the row falls off to the left: 480 / 1920 * 10 = 2.5.
    const struct {
        const char* what;
        std::vector<QPointF> selection;  // clicked, then Ctrl+clicked
        bool keystoneToo;
        std::map<Source, double> moves;  // the x moves of a drag by (10, 0); every other point stays
    } cases[] = {
        {"one point", {{960, 540}}, false, {{{480, 540}, 5}, {{960, 540}, 10}, {{1440, 540}, 5}}},
        {"two points of a row",
         {{480, 540}, {1440, 540}},
         false,
         {{{480, 540}, 10}, {{960, 540}, 10}, {{1440, 540}, 10}}},
        // Keystoning would move the inner points; the spring moves the top row alone.
        {"spring and keystone", {{1920, 0}}, true, {{{480, 0}, 2.5}, {{960, 0}, 5}, {{1440, 0}, 7.5}, {{1920, 0}, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor()->setSpringMode(true);
        editor()->setKeystoneMode(c.keystoneToo);
        click(c.selection.front());
        for (std::size_t i = 1; i < c.selection.size(); ++i)
            click(c.selection[i], Qt::ControlModifier);
        ASSERT_EQ(editor()->getSelectedControlPoints().size(), c.selection.size());
        // Taken after the clicks and before the drag, and used twice: for the expected places and
        // for the undo. The full grid of 25 is required, so that no point goes unchecked.
        const std::map<Source, QPointF> before = positions();
        ASSERT_EQ(before.size(), 25u);
        undoLog.clear();
        drag(c.selection.front(), c.selection.front() + QPointF(10, 0));

        const std::map<Source, QPointF> after = positions();
        for (const auto& [source, position] : before) {
            SCOPED_TRACE(::testing::Message() << source);
            const auto move = c.moves.find(source);
            // A point not named in the case must not move at all, which catches a spring that
            // spreads to other rows.
            const double dx = move == c.moves.end() ? 0.0 : move->second;
            EXPECT_NEAR(after.at(source).x(), position.x() + dx, 1e-4);
            EXPECT_NEAR(after.at(source).y(), position.y(), 1e-4);
        }
        EXPECT_EQ(undoLog, (std::vector<QString>{"begin Undo Movement", "push Move Control Points", "end"}));
        ASSERT_EQ(undoStack.count(), 1);
        undoStack.undo();
        for (const auto& [source, position] : positions()) {
            EXPECT_NEAR(position.x(), before.at(source).x(), 1e-4) << source;
            EXPECT_NEAR(position.y(), before.at(source).y(), 1e-4) << source;
        }
        // The command holds the same moves the drag made.
        undoStack.redo();
        for (const auto& [source, position] : positions()) {
            EXPECT_NEAR(position.x(), after.at(source).x(), 1e-4) << source;
            EXPECT_NEAR(position.y(), after.at(source).y(), 1e-4) << source;
        }
        // Leaves the grid unbent and the stack empty, as the next case expects one command and its
        // own starting positions.
        undoStack.undo();
        undoStack.clear();
    }
    EXPECT_TRUE(pushFailures.empty());
}

TEST_F(FineRadialWarpTest, SpringWeightsAreOneOverTheSelectedSpanAndZeroOffItsRowsAndColumns) {
    click(QPointF(960, 540));
    // The weight for x needs the selected point's row and the one for y its column, so (480, 270),
    // on neither, gets nothing. Places between grid points work too: (1680, 540) is 240 of 960
    // from the edge, which gives 0.25.
    const struct {
        Source at;
        double wx, wy;
    } cases[] = {
        {{960, 540}, 1, 1},   {{0, 540}, 0, 0}, {{480, 540}, 0.5, 0}, {{1440, 540}, 0.5, 0},  {{1920, 540}, 0, 0},
        {{960, 270}, 0, 0.5}, {{960, 0}, 0, 0}, {{480, 270}, 0, 0},   {{1680, 540}, 0.25, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at);
        const Point<double, 2> weight = editor()->effectOfSpringMode(c.at.x, c.at.y);
        EXPECT_NEAR(weight.x, c.wx, 1e-12);
        EXPECT_NEAR(weight.y, c.wy, 1e-12);
    }
    // A nudge in spring mode carries the row along too.
    editor()->setSpringMode(true);
    key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_NEAR(current(960, 540).x(), 970, 1e-4);
    // Half of the 10-unit step, by the weight of 0.5 at source x 480. The point above, (960, 270),
    // has a weight for y alone and so keeps its x.
    EXPECT_NEAR(current(480, 540).x(), 485, 1e-4);
    EXPECT_NEAR(current(960, 270).x(), 960, 1e-4);
}

// ---- Keystone mode ----

TEST_P(BothWarpsTest, KeystoneModeSelectsCornersAndBorderCurvesOnly) {
    click(QPointF(960, 540));
    click(QPointF(1920, 0), Qt::ControlModifier);
    click(QPointF(0, 270), Qt::ControlModifier);    // the left border
    click(QPointF(960, 270), Qt::ControlModifier);  // the middle column
    // The left border brings three points and the middle column three more, one of them the point
    // clicked first. With the corner (1920, 0) that makes 7.
    ASSERT_EQ(editor()->getSelectedCurves(), (std::set<int>{curve(0, false), curve(960, false)}));
    ASSERT_EQ(editor()->getSelectedControlPoints().size(), 7u);

    // Switching on filters the selection that is there: inner points and the middle column are
    // dropped, while corners and the border curve stay.
    editor()->setKeystoneMode(true);
    EXPECT_EQ(editor()->getSelectedCurves(), std::set<int>{curve(0, false)});
    EXPECT_EQ(selectedSources(), (std::vector<Source>{{0, 0}, {0, 1080}, {1920, 0}}));
    ASSERT_NE(editor()->getKeystoneState(), nullptr);

    // A click on an inner point or curve selects nothing; a border curve gives its corners.
    click(QPointF(960, 540));
    EXPECT_TRUE(selectedSources().empty());
    click(QPointF(480, 1080));
    EXPECT_EQ(selectedSources(), (std::vector<Source>{{0, 1080}, {1920, 1080}}));
    EXPECT_EQ(editor()->getSelectedCurves(), std::set<int>{curve(1080, true)});
    // The rectangle from (1920, 0) to (0, 1080) covers the whole grid, yet only the four corners
    // are taken.
    click(QPointF(1920, 0));
    click(QPointF(0, 1080), Qt::ShiftModifier);
    EXPECT_EQ(selectedSources(), (std::vector<Source>{{0, 0}, {0, 1080}, {1920, 0}, {1920, 1080}}));
    click(QPointF(0, 0));
    // The arrows go from corner to corner: Right from (0, 0) skips the point at (960, 0).
    key(Qt::Key_Right);
    EXPECT_EQ(selectedSources(), (std::vector<Source>{{1920, 0}}));
    key(Qt::Key_Down);
    EXPECT_EQ(selectedSources(), (std::vector<Source>{{1920, 1080}}));

    // Alt+click and Delete change nothing.
    const int points = editor()->getNumCtrlPoints();
    click(QPointF(700, 300), Qt::AltModifier);
    EXPECT_EQ(selectedSources(), (std::vector<Source>{{1920, 1080}}));
    key(Qt::Key_Delete);
    EXPECT_EQ(editor()->getNumCtrlPoints(), points);
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_TRUE(pushFailures.empty());
}

TEST_P(BothWarpsTest, AKeystoneDragMovesOneCornerAndPutsEveryOtherPointAtItsPerspectivePosition) {
    movePoint(960, 540, {30, 10});  // before keystoning: the recorded positions are not the sources
    editor()->setKeystoneMode(true);
    const std::vector<ControlPoint*> corners = editor()->getCornerControlPoints();
    ASSERT_EQ(corners.size(), 4u);
    // A second keystone state, fed with the same corners, works out the expected places apart from
    // the editor's own. It has to record the corners and points before the drag changes them.
    KeystoneState expected(kWidth, kHeight);
    expected.setCorners(corners);
    std::map<Source, Point<double, 2>> recorded;
    std::map<Source, QPointF> before;
    for (const ControlPoint* p : editor()->getControlPoints()) {
        recorded[sourceOf(p)] = expected.setOriginalWarpedPoints(p);
        before[sourceOf(p)] = positionOf(p);
    }
    undoStack.clear();
    undoLog.clear();

    click(QPointF(1920, 0));
    // The corner moves by (40, -20), outwards, while the other three stay fixed; every other point
    // follows from the four.
    drag(QPointF(1920, 0), QPointF(1960, -20));
    EXPECT_EQ(undoLog, (std::vector<QString>{"begin Undo Movement", "push Move Control Points", "end"}));
    EXPECT_EQ(current(1920, 0), QPointF(1960, -20));
    EXPECT_EQ(current(0, 0), QPointF(0, 0));
    EXPECT_EQ(current(0, 1080), QPointF(0, 1080));
    EXPECT_EQ(current(1920, 1080), QPointF(1920, 1080));
    // The corner list holds pointers to the editor's live points, so it already has the dragged
    // positions. This tells the state that they differ from the ones it recorded.
    expected.setKeystoneCornerControlPointsChanged(true);
    int inner = 0;
    for (const ControlPoint* p : editor()->getControlPoints()) {
        // Corners are set by the drag and not by the perspective, so only the remaining 9 - 4 = 5
        // are compared.
        if (std::count(corners.begin(), corners.end(), p))
            continue;
        ++inner;
        SCOPED_TRACE(::testing::Message() << sourceOf(p));
        const Point<double, 2> target = expected.getKeystoneDestination(corners, recorded.at(sourceOf(p)));
        EXPECT_NEAR(p->getX(), target.x, 1e-3);
        EXPECT_NEAR(p->getY(), target.y, 1e-3);
    }
    EXPECT_EQ(inner, 5);
    // The inner points did move: the top-right one of them toward the corner.
    EXPECT_GT(current(960, 0).x(), 960.5);

    // Undo puts the corner back and the warp with it.
    undoStack.undo();
    // The command covers the inner points as well as the corner, so one undo has to bring back the
    // whole warp, with the earlier move of the middle point still in it.
    for (const ControlPoint* p : editor()->getControlPoints()) {
        EXPECT_NEAR(p->getX(), before.at(sourceOf(p)).x(), 1e-3) << sourceOf(p);
        EXPECT_NEAR(p->getY(), before.at(sourceOf(p)).y(), 1e-3) << sourceOf(p);
    }
    undoStack.redo();
    const QPointF keystoned = current(960, 0);
    // Switching off keeps the points where keystoning put them.
    editor()->setKeystoneMode(false);
    EXPECT_EQ(editor()->getKeystoneState(), nullptr);
    EXPECT_EQ(current(960, 0), keystoned);
    EXPECT_EQ(current(1920, 0), QPointF(1960, -20));
    EXPECT_TRUE(pushFailures.empty());
}

TEST_P(BothWarpsTest, ResamplingTheKeystoneWithoutAStateDoesNothing) {
    movePoint(960, 540, {30, 10});
    ASSERT_EQ(editor()->getKeystoneState(), nullptr);
    QSignalSpy moved(editor(), &ProjectorGraphic::ctrlPtsMoved);
    // Called in plain mode, it must neither move the middle point from (990, 550) nor send a
    // signal.
    editor()->resampleControlPointsKeystoneMode();
    EXPECT_EQ(current(960, 540), QPointF(990, 550));
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(editor()->getKeystoneState(), nullptr);
}

TEST_F(RadialWarpTest, KeystoningAWarpWithoutACornerAddsItWhereTheWarpMapsItAndTheWarpStaysTheSame) {
    movePoint(960, 540, {40, -30});
    movePoint(1920, 540, {-20, 15});
    ControlPoint* corner = point(1920, 1080);
    // Taken out of the function directly, because the editor itself refuses to delete a corner.
    // The reload that follows rebuilds the editor's points from what is left.
    function()->deletePoint(corner, false);
    editor()->setToFwdMap(false, nullptr);
    ASSERT_EQ(point(1920, 1080), nullptr);
    IForwardMap* map = set->getForwardMap();
    std::vector<Point<double, 2>> samples;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            samples.push_back(map->map(float(kWidth * (i + 0.5) / 10), float(kHeight * (j + 0.5) / 10)));
    // Taken while the corner is missing: this is where the warp puts the raster's end by itself,
    // and where the new corner has to go so that nothing bends.
    const Point<double, 2> image = map->map(float(kWidth), float(kHeight));

    editor()->setKeystoneMode(true);
    ASSERT_NE(point(1920, 1080), nullptr);
    EXPECT_NEAR(current(1920, 1080).x(), image.x, 1e-3);
    EXPECT_NEAR(current(1920, 1080).y(), image.y, 1e-3);
    EXPECT_EQ(editor()->getNumCtrlPoints(), 9);
    // Counts through the samples in the order they were stored, i outside and j inside. They lie
    // at cell centres, the first at (96, 54), and so away from the control points.
    std::size_t k = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j, ++k) {
            const Point<double, 2> now = map->map(float(kWidth * (i + 0.5) / 10), float(kHeight * (j + 0.5) / 10));
            EXPECT_NEAR(now.x, samples[k].x, 1e-4) << i << ", " << j;
            EXPECT_NEAR(now.y, samples[k].y, 1e-4) << i << ", " << j;
        }
    EXPECT_TRUE(messages.messages().empty());
}

// ---- Drawing ----

namespace {

using Bytes = std::vector<int>;
// Blue, green, red and alpha, the order in which bytesAt() returns them.
const Bytes kWhite{255, 255, 255, 255};
const Bytes kBlack{0, 0, 0, 255};

}  // namespace

TEST_F(RadialWarpTest, TheSegmentsAreDrawnInTheirKindsColoursAndADisabledEditorShowsOnlyThemAndTheHintGrid) {
    // A kind other than 1 and 2 keeps the pen of the one before it.
    editor()->updateLineSegments({{100, 500, 1800, 500, 1}, {100, 300, 1800, 300, 2}, {100, 700, 1800, 700, 3}});
    // The lines are two pixels wide, so each is read at y - 1 and y. The places avoid the hint
    // grid, which has a line every 120 units: x 1010 and 297 lie between its columns. Only (480,
    // 100) is on one, the fourth multiple of 120.
    const struct {
        int x, y;
        Bytes enabled, disabled;  // empty: not white
    } cases[] = {
        {1010, 499, {0, 0, 255, 255}, {0, 0, 255, 255}},
        {1010, 500, {0, 0, 255, 255}, {0, 0, 255, 255}},
        {1010, 299, {0, 96, 255, 255}, {0, 96, 255, 255}},
        {1010, 300, {0, 96, 255, 255}, {0, 96, 255, 255}},
        {1010, 699, {0, 96, 255, 255}, {0, 96, 255, 255}},
        {1010, 700, {0, 96, 255, 255}, {0, 96, 255, 255}},
        {961, 538, kBlack, kWhite},  // the point at (960, 540)
        {297, 540, {}, kWhite},      // the curve of y 540
        {480, 100, {}, {}},          // a vertical hint line
        {1010, 1000, kWhite, kWhite},
    };
    const QImage enabled = paintEditor();
    layer()->setEnabled(false);
    ASSERT_FALSE(editor()->isEnabled());
    const QImage disabled = paintEditor();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        for (const auto& [image, expected] : {std::pair(&enabled, c.enabled), std::pair(&disabled, c.disabled)}) {
            // An empty list asks for some colour other than white, for lines whose exact shade
            // does not matter here.
            if (expected.empty())
                EXPECT_NE(bytesAt(*image, c.x, c.y), kWhite);
            else
                EXPECT_EQ(bytesAt(*image, c.x, c.y), expected);
        }
    }
}

TEST_F(RadialWarpTest, PointsAreFilledByTheirSelectionFocusAndMode) {
    click(QPointF(300, 200), Qt::AltModifier);
    click(QPointF(700, 300), Qt::AltModifier);  // on a row and a column of its own: on no curve
    ASSERT_EQ(editor()->getFreeformPoints().size(), 2u);
    // Adds the first point back to the selection and makes it the active one, so that both fills,
    // selected and active, are in one picture.
    click(QPointF(300, 200), Qt::ControlModifier);
    ASSERT_EQ(editor()->getSelectedControlPoints().size(), 2u);
    ASSERT_EQ(editor()->getActivePoint(), editor()->controlPointWithMouse(QPointF(300, 200)));
    ASSERT_TRUE(editor()->hasFocus());

    QImage image = paintEditor();
    EXPECT_EQ(bytesAt(image, 700, 300), (Bytes{127, 223, 255, 255}));  // selected
    EXPECT_EQ(bytesAt(image, 300, 200), (Bytes{128, 223, 255, 255}));  // selected and active
    // An unselected corner is a black square of 7 x 7.
    for (const auto& [x, y] : {std::pair(1916, 1076), std::pair(1922, 1082), std::pair(1919, 1079)})
        EXPECT_EQ(bytesAt(image, x, y), kBlack) << x << ", " << y;
    // The square covers x 1916 to 1922 and y 1076 to 1082, so 1923 and 1915 are the first columns
    // outside it.
    EXPECT_EQ(bytesAt(image, 1923, 1083), kWhite);
    EXPECT_EQ(bytesAt(image, 1915, 1083), kWhite);

    // Without focus the selection turns grey and keeps its large, outlined shape.
    editor()->clearFocus();
    image = paintEditor();
    EXPECT_EQ(bytesAt(image, 700, 300), (Bytes{223, 223, 223, 255}));
    EXPECT_EQ(bytesAt(image, 300, 200), (Bytes{223, 223, 223, 255}));
    // Six pixels from the centre there is still the dark outline of the large shape; an unselected
    // point reaches only three.
    EXPECT_LT(bytesAt(image, 706, 300)[2], 128);

    // Keystoning shows the points that are not corners half-transparent grey.
    editor()->setKeystoneMode(true);
    image = paintEditor();
    EXPECT_EQ(bytesAt(image, 700, 300), (Bytes{204, 204, 204, 255}));
    // White at the same place: in keystone mode the point has gone back to the small shape.
    EXPECT_EQ(bytesAt(image, 706, 300), kWhite);
}

TEST_F(RadialWarpTest, CurvePensFollowSelectionHoverAndSpringMode) {
    // Selected and hovered: drawn as selected, in the active curve's pen.
    click(QPointF(240, 540));
    // The pointer is placed again, so that the curve is both selected and hovered and the two pens
    // compete.
    hover(QPointF(240, 540));
    ASSERT_EQ(editor()->getHoverCurve(), curve(540, true));
    ASSERT_EQ(editor()->getSelectedCurves(), std::set<int>{curve(540, true)});
    QImage image = paintEditor();
    EXPECT_EQ(bytesAt(image, 297, 539), (Bytes{0, 192, 255, 255}));
    EXPECT_EQ(bytesAt(image, 297, 540), (Bytes{0, 192, 255, 255}));

    // With nothing selected spring mode draws every curve as the plain one.
    click(QPointF(700, 300));
    // The pointer is moved to empty space as well, or a hovered curve would be drawn differently
    // from the rest.
    hover(QPointF(700, 300));
    ASSERT_TRUE(editor()->getSelectedCurves().empty());
    const QImage plain = paintEditor();
    editor()->setSpringMode(true);
    const QImage spring = paintEditor();
    for (const auto& [x, y] : {std::pair(297, 539), std::pair(297, 540), std::pair(959, 297), std::pair(960, 297)}) {
        SCOPED_TRACE(::testing::Message() << x << ", " << y);
        EXPECT_NE(bytesAt(plain, x, y), kWhite);
        EXPECT_EQ(bytesAt(spring, x, y), bytesAt(plain, x, y));
    }
    // A selected point tints its row towards the selection colour.
    click(QPointF(960, 540));
    image = paintEditor();
    const Bytes tinted = bytesAt(image, 297, 540);
    // Red well above blue means a warm tint. The exact shade is left open, since it depends on how
    // strongly the spring affects the row.
    EXPECT_GT(tinted[2], tinted[0] + 50);
}

TEST_F(RadialWarpTest, OffsetLabelsShowTheRoundedMoveAndGrowTheBoundsByTheirCorners) {
    // The label shows the current position minus the source, rounded to whole units: -12.6 becomes
    // -13, and -0.2 becomes a plain 0 without a minus sign.
    const struct {
        Source at;
        Point<double, 2> move;
        const char* text;
    } cases[] = {
        {{960, 540}, {3.4, -0.2}, "(3, 0)"},
        {{0, 540}, {-0.3, 0.2}, "(0, 0)"},
        {{1920, 540}, {-12.6, 7.2}, "(-13, 7)"},
    };
    for (const auto& c : cases) {
        movePoint(c.at.x, c.at.y, c.move);
        EXPECT_EQ(editor()->getPointLabelAttributes(point(c.at.x, c.at.y)).text, QString(c.text)) << c.at;
    }

    // A free-form point beyond the right edge, off every curve: the rightmost thing drawn.
    click(QPointF(1800, 600), Qt::AltModifier);
    ControlPoint* free = editor()->getActivePoint();
    ASSERT_NE(free, nullptr);
    // Moved from about 1800 to 2100, well past the raster's 1920, so that this point alone decides
    // the right edge of the bounds.
    editor()->moveControlPoints({{free->getUID(), {300, 0}}});
    ASSERT_NEAR(editor()->calculatedBounds().right(), free->getX(), 1e-3);

    // Worked out anew at each call because the labels' rectangles depend on the zoom. With labels
    // on, the lower right corner of a point's label counts in place of the point itself.
    const auto expectedBounds = [&] {
        QPointF low(0, 0), high(kWidth, kHeight);
        const auto grow = [&](QPointF p) {
            low = QPointF(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
            high = QPointF(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
        };
        for (const auto& polyline : editor()->getCurvePolylines())
            for (const QPointF& p : polyline)
                grow(p);
        for (const ControlPoint* p : editor()->getControlPoints())
            grow(editor()->getPointLabelAttributes(p).rect.bottomRight());
        return QRectF(low, high);
    };
    editor()->setOffsetLabels(true);
    const QRectF labelled = expectedBounds();
    EXPECT_EQ(editor()->calculatedBounds(), labelled);
    // Its label lies left of it, where the input ends.
    EXPECT_LT(labelled.right(), free->getX());
    const QPointF corner = editor()->getPointLabelAttributes(free).rect.bottomRight();

    zoom(0.5);
    // zoom() changes only the view; the editor recomputes label sizes and bounds when it is told
    // here.
    editor()->zoomChanged();
    EXPECT_NE(editor()->getPointLabelAttributes(free).rect.bottomRight(), corner);
    EXPECT_EQ(editor()->calculatedBounds(), expectedBounds());
}

TEST_F(RadialWarpTest, TheHintGridHasSeventeenColumnsAndRowsAsSquareAsTheSourceAllows) {
    const auto lines = editor()->getHintGridLines();
    // 1920 / 16 gives columns 120 apart, and 16 * 1080 / 1920 = 9 rows of the same height need 10
    // lines. Columns come first, so index 16 is the right edge, 18 the second row line at y 120,
    // and 26 the bottom.
    ASSERT_EQ(lines.size(), 17u + 10u);
    for (const auto& line : lines)
        EXPECT_EQ(line.size(), 51u);
    EXPECT_NEAR(lines[16].front().x(), 1920, 1e-3);
    EXPECT_NEAR(lines[16].back().y(), 1080, 1e-3);
    EXPECT_NEAR(lines[18].front().y(), 120, 1e-3);
    EXPECT_NEAR(lines[26].back().x(), 1920, 1e-3);
    EXPECT_NEAR(lines[26].back().y(), 1080, 1e-3);

    // Far wider than high: one row of cells, not a division by nothing.
    ProjectorWidget* wide = addWidget(L"{0001-wide}", L"Wide", 2000, 100, 1);
    const auto wideLines = wide->getWarpGraphic()->getHintGridLines();
    // 16 * 100 / 2000 is 0.8 and rounds down to 0, so the minimum of one row applies: two
    // horizontal lines, at y 0 and 100.
    ASSERT_EQ(wideLines.size(), 17u + 2u);
    EXPECT_NEAR(wideLines[17].front().y(), 0, 1e-3);
    EXPECT_NEAR(wideLines[18].front().y(), 100, 1e-3);
    for (const auto& line : wideLines)
        for (const QPointF& p : line)
            EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
}

namespace {

// The hint grid as the warp maps it now: 17 vertical lines of 51 samples, then as many
// horizontal ones as keep the cells about square.
std::vector<std::vector<QPointF>> hintGridOf(const IForwardMap& map) {
    const Point<int, 2> size = map.getScreenDimensions();
    const double width = size[0], height = size[1];
    std::vector<std::vector<QPointF>> lines;
    const auto line = [&](bool vertical, double at) {
        std::vector<QPointF> samples;
        // Fifty steps give 51 samples with both ends included. The coordinate along the line runs
        // over the height for a vertical line and over the width for a horizontal one.
        for (int k = 0; k <= 50; ++k) {
            const double along = (vertical ? height : width) / 50 * k;
            const Point<double, 2> p = vertical ? map.map(float(at), float(along)) : map.map(float(along), float(at));
            samples.emplace_back(p.x, p.y);
        }
        lines.push_back(samples);
    };
    for (int i = 0; i <= 16; ++i)
        line(true, width / 16 * i);
    // The cut to a whole number can give 0 for a very wide raster, and the division in the loop
    // below needs at least 1.
    const int rows = std::max(1, int(16 * height / width));
    for (int i = 0; i <= rows; ++i)
        line(false, height / rows * i);
    return lines;
}

}  // namespace

// The painted hint grid follows every change of the warp in the very next paint, also one
// made behind the editor's back, and one that puts new points into the warp's own mesh or
// function object (whose count of edits starts again) before the editor reloads the same map.
TEST_P(BothWarpsTest, TheHintGridFollowsEveryChangeOfTheWarpInTheNextPaint) {
    ForwardMap* map = set->getForwardMap();
    const auto movedPoint = [&]() -> ControlPoint* {
        // The middle point of the 3 x 3 grid, fetched again at each call, since a change in the
        // table may have replaced it.
        if (GetParam())
            return set->getForwardMapMesh()->getMesh()->getPoint(1, 1);
        return function()->getPointAt(4);
    };
    // The changes are applied one after another to the same warp. Most go straight to the map or
    // its points, without a call to the editor, so the grid has to notice them when it paints.
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"a point's move",
         [&] {
             movePoint(960, 540, {40, -30});
         }},
        {"a point set directly", [&] { movedPoint()->setX(movedPoint()->getX() + 55); }},
        {"a turn", [&] { map->rotate(4, 960, 540); }},
        {"a mirror", [&] { map->mirrorVertical(500); }},
        {"new points in the same object",
         [&] {
             // The contents are replaced inside the existing object, so its address stays the same
             // and cannot serve as a sign of change. The other warp differs by one moved corner,
             // so that the grid has a visible change to follow.
             if (GetParam()) {
                 Halvane::Transforms::Mesh other(3, 3, kWidth, kHeight);
                 other.getPoint(0, 2)->movePoint(-70, 20);
                 *set->getForwardMapMesh()->getMesh() = other;
             } else {
                 Halvane::Transforms::RadialBasisFunction other(kWidth, kHeight, 3, 3);
                 other.getPointAt(2)->movePoint(-70, 20);
                 *std::dynamic_pointer_cast<Halvane::Transforms::RadialBasisFunction>(function()) = other;
             }
             // The editor's points went with the old ones: it reloads, as after every such change.
             editor()->setToFwdMap(false, map);
         }},
        {"a new grid", [&] { widget->setInitialWarpResolution(Point<int, 2>(4, 4)); }},
    };
    ASSERT_EQ(editor()->getHintGridLines(), hintGridOf(*map));
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        // Makes the editor build its grid for the warp as it is now; the change has to get through
        // whatever it keeps from this paint.
        paintEditor();
        const std::vector<std::vector<QPointF>> before = editor()->getHintGridLines();
        c.change();
        // Read again, because a new grid may come with another map object.
        map = set->getForwardMap();
        const QImage painted = paintEditor();
        EXPECT_NE(editor()->getHintGridLines(), before);
        EXPECT_EQ(editor()->getHintGridLines(), hintGridOf(*map));
        EXPECT_EQ(paintEditor(), painted) << "a paint without a change paints the same";
    }
}

// ---- Screenshots ----

namespace {

// The 5 x 5 warp edited a little, then shown at half size for a reviewer.
class WarpPicture : public FineRadialWarpTest {
protected:
    void show(const QString& name) {
        const QString folder = PlyraTest::screenshotFolder();
        // The skip leaves only this helper, not the test that called it, so show() has to stay the
        // last statement of a picture test.
        if (folder.isEmpty())
            GTEST_SKIP() << "the screenshot entry sets the folder";
        // At half size the raster takes 960 x 540, which leaves a margin of 70 at each side and 60
        // above and below for points outside it.
        view->resize(1100, 660);
        zoom(0.5);
        editor()->zoomChanged();
        EXPECT_FALSE(PlyraTest::takeScreenshot(view.get(), folder, name, {}).isNull());
    }
};

// One suite per picture, because the three tests share the name Screenshot and a suite cannot hold
// that name twice.
class WarpEditorPicture : public WarpPicture {};
class WarpKeystonePicture : public WarpPicture {};
class WarpSpringPicture : public WarpPicture {};

}  // namespace

TEST_F(WarpEditorPicture, Screenshot) {
    click(QPointF(960, 540));
    // Two nudges of 10 take the point to (970, 530), so its offset label has something to show.
    // The second point stays on the grid and is selected but unmoved.
    key(Qt::Key_Right, Qt::AltModifier);
    key(Qt::Key_Up, Qt::AltModifier);
    click(QPointF(1440, 270), Qt::ControlModifier);
    editor()->setOffsetLabels(true);
    editor()->updateLineSegments(
        {{200, 200, 900, 250, 1}, {900, 250, 1500, 700, 1}, {300, 900, 1700, 850, 2}, {1700, 850, 1800, 300, 3}});
    show("WarpEditor");
}

TEST_F(WarpKeystonePicture, Screenshot) {
    editor()->setKeystoneMode(true);
    click(QPointF(1920, 0));
    // The top right corner goes inwards, by 120 and 80, so the whole perspective stays inside the
    // picture.
    drag(QPointF(1920, 0), QPointF(1800, 80));
    show("WarpKeystone");
}

TEST_F(WarpSpringPicture, Screenshot) {
    editor()->setSpringMode(true);
    click(QPointF(960, 540));
    // A move in both directions, by (80, 40), so that the row and the column through the point
    // both bend in the picture.
    drag(QPointF(960, 540), QPointF(1040, 580));
    show("WarpSpring");
}

TEST_P(BothWarpsTest, AKeystoneNudgeMovesTheCornerAndReshapesTheWarpAndAPlainOneKeepsNoKeystoneState) {
    click(QPointF(960, 540));
    key(Qt::Key_Right, Qt::AltModifier);
    // In plain mode the nudge moves the point alone and must not create a keystone state as a side
    // effect.
    EXPECT_EQ(current(960, 540), QPointF(970, 540));
    EXPECT_EQ(editor()->getKeystoneState(), nullptr);
    undoStack.undo();

    editor()->setKeystoneMode(true);
    click(QPointF(1920, 1080));
    key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(current(1920, 1080), QPointF(1930, 1080));
    // The middle point is not selected; it moves because the perspective is worked out again after
    // the corner's step of 10. The opposite corner (0, 0) has to stay where it is.
    EXPECT_GT(current(960, 540).x(), 960.5);  // follows its corner
    EXPECT_EQ(current(0, 0), QPointF(0, 0));
    undoStack.undo();
    EXPECT_EQ(current(1920, 1080), QPointF(1920, 1080));
    // The corner comes back exactly, the inner points within a tolerance.
    EXPECT_NEAR(current(960, 540).x(), 960, 1e-3);
    EXPECT_NEAR(current(960, 540).y(), 540, 1e-3);
    EXPECT_TRUE(pushFailures.empty());
}
