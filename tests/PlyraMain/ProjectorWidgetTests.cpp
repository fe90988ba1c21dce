/*
 * Puts ProjectorWidget objects on a recording canvas inside a view and checks their geometry,
 * painted pixels, tool tips, signals, undo commands and requests to the canvas. A test adds a
 * widget, sets a state on it or the canvas, then renders it to an image or sends mouse and key
 * events through the view's viewport. Layers are enabled through the canvas, which passes the
 * change on to its widgets. The title bar's button rectangles and texts come out of painting, so
 * tests paint before they read or click them. Signal spies, the undo stack and the canvas's call
 * list add up across steps, so several tests clear them in between.
 */
#include "PlyraMain/canvas/BackgroundImageLayer.h"
#include "PlyraMain/canvas/BrightnessSlider.h"
#include "PlyraMain/canvas/IdentityLayer.h"
#include "PlyraMain/dialogs/WarpResolutionDialog.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "Communicator/OfflineCommunicator.h"
#include "ModelTestSupport.h"
#include "ProjectorWidgetTestSupport.h"
#include "Screenshot.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using ProjectorWidgetTesting::ProjectorWidgetWorld;

// The pointer helpers take points in a widget's own coordinates, where (0, 0) is the top left
// corner of the raster and the title bar has negative y. They map from item to scene to viewport
// pixel.
class ProjectorWidgetTest : public ProjectorWidgetWorld {
protected:
    /// Moves the pointer over the item point `point` of `widget` in the view.
    void hover(ProjectorWidget* widget, QPointF point) {
        // The first move into an item only enters it; the second one moves over it.
        view->centerOn(widget->mapToScene(point));
        // Mapped after centerOn, since scrolling changes which viewport pixel lies over the point.
        const QPoint at = view->mapFromScene(widget->mapToScene(point));
        QTest::mouseMove(view->viewport(), at + QPoint(1, 0));
        QTest::mouseMove(view->viewport(), at);
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_TRUE(widget->isUnderMouse());
    }
    // Clicks at an item point. This overload hides the base class's click by scene point, and it
    // goes straight to QTest, so the base class's record of held buttons is not touched.
    void click(ProjectorWidget* widget, QPointF point) {
        view->centerOn(widget->mapToScene(point));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(widget->mapToScene(point)));
    }
    /// Paints once, so that the title bar's buttons are laid out.
    void layOut(ProjectorWidget* widget) { renderWidget(widget); }
    // Finds the application's windows of type W with the given object name. Qt lists hidden
    // windows here too, so a pop-up that was closed but not destroyed still counts, and visibility
    // needs a check of its own.
    template <class W>
    static std::vector<W*> topLevels(const char* name) {
        std::vector<W*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* typed = qobject_cast<W*>(w); typed && typed->objectName() == name)
                found.push_back(typed);
        return found;
    }
};

// Writes a rectangle as (x, y, width, height), not as two corners. Whole numbers come out without
// decimals: QRectF(-15, -15, 1950, 1110) gives "(-15, -15, 1950, 1110)".
QString rectText(const QRectF& r) {
    return QString("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

TEST_F(ProjectorWidgetTest, FrameAndBoundsKeepTheirScreenSizeAtEveryZoom) {
    ProjectorWidget* widget = addWidget(L"P1", L"Stage left");
    struct Case {
        double scale;
        const char *frame, *bounds;
    };
    // The margins are constant in screen pixels, so in item units they grow as 1 / scale. The
    // frame is 15 pixels wide: at 0.5 that is 30 units on each side, and 1920 + 2 * 30 = 1980. The
    // bounds keep 20 pixels at the left, right and bottom and 55 at the top for the title bar, so
    // at 0.5 the height is 1080 + 110 + 40 = 1230.
    const Case cases[] = {{1.0, "(-15, -15, 1950, 1110)", "(-20, -55, 1960, 1155)"},
                          {0.5, "(-30, -30, 1980, 1140)", "(-40, -110, 2000, 1230)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        view->setTransform(QTransform::fromScale(c.scale, c.scale));
        EXPECT_EQ(rectText(widget->getContentBounds()), "(0, 0, 1920, 1080)");
        EXPECT_EQ(rectText(widget->getRubberBandRect()), c.frame);
        EXPECT_EQ(rectText(widget->boundingRect()), c.bounds);
    }
    // Centred in its cell of 2000 x 1200.
    EXPECT_EQ(widget->pos(), QPointF(40, 60));
}

// Each colour is read from a single pixel: x = -8 lies in the frame left of the raster, y = -35 in
// the title bar above it. The bounds start at (-20, -55), so item point (1000, -35) is image pixel
// (1020, 20).
TEST_F(ProjectorWidgetTest, PaintsFrameRasterAndTitleByState) {
    ProjectorWidget* plain = addWidget(L"P1", L"Stage left");
    QImage image = renderWidget(plain);
    EXPECT_EQ(pixelAt(image, plain, {-8, 500}), QColor(146, 146, 146, 255));
    // Between the warp editor's hint lines and curves.
    EXPECT_EQ(pixelAt(image, plain, {1010, 650}), QColor(255, 255, 255, 255));
    EXPECT_EQ(pixelAt(image, plain, {1000, -35}), QColor(100, 100, 100, 255));

    plain->setSelected(true);
    image = renderWidget(plain);
    EXPECT_EQ(pixelAt(image, plain, {1000, -35}), QColor(111, 154, 211, 255));

    // Deselected first, so that the pointer's position is what sets this image apart from the
    // first one.
    plain->setSelected(false);
    hover(plain, {1000, -35});
    // Ends the test before the pixel is read, which the same check inside hover cannot do.
    ASSERT_TRUE(plain->isUnderMouse());
    image = renderWidget(plain);
    EXPECT_EQ(pixelAt(image, plain, {1000, -35}), QColor(128, 128, 128, 255));
}

TEST_F(ProjectorWidgetTest, NamesOfflineProjectorsInOrange) {
    ProjectorWidget* live = addWidget(L"P1", L"WWWWWWWW");
    ProjectorWidget* offline = addWidget(L"P2", L"WWWWWWWW", 1920, 1080, 1, new OfflineCommunicator(nullptr));
    for (ProjectorWidget* widget : {live, offline}) {
        SCOPED_TRACE(widget->objectName().toStdString());
        const QImage image = renderWidget(widget);
        const QRectF text = widget->getNameTextRect();
        ASSERT_FALSE(text.isEmpty());
        const QColor expected = widget == offline ? QColor(255, 159, 26) : QColor(Qt::white);
        int matching = 0;
        for (int x = int(text.left()); x < int(text.right()); ++x)
            for (int y = int(text.top()); y < int(text.bottom()); ++y)
                matching += pixelAt(image, widget, {double(x), double(y)}) == expected;
        // Antialiased glyph edges blend with the bar and do not match exactly, so a minimum of
        // full-colour pixels is asked for, not an exact count.
        EXPECT_GT(matching, 20);
    }
}

TEST_F(ProjectorWidgetTest, ToolButtonShowsGridOrIntensityByLayer) {
    ProjectorWidget* widget = addWidget(L"P1", L"Stage left");
    widget->setInitialWarpResolution(Point<int, 2>(5, 4));
    struct Case {
        ProjectorLayer layer;
        double intensity;
        bool grid, globalIntensity;
        const char* text;
    };
    // Warp shows the grid as columns x rows, the uniformity layer shows a percentage with one
    // decimal, so 0.537 reads 53.7%. The mask layer has neither button: both rectangles and the
    // text are empty.
    const Case cases[] = {{ProjectorLayer::Warp, 1.0, true, false, "5x4"},
                          {ProjectorLayer::BrightnessUniformity, 1.0, false, true, "100.0%"},
                          {ProjectorLayer::BrightnessUniformity, 0.537, false, true, "53.7%"},
                          {ProjectorLayer::Mask, 1.0, false, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        canvas.setEnabledLayer(c.layer);
        widget->setGlobalBrightness(c.intensity);
        // Layer and brightness must be set before this paint, which fills in the rectangles and
        // the text read below.
        layOut(widget);
        EXPECT_EQ(widget->getGridSizeButtonRect().isEmpty(), !c.grid);
        EXPECT_EQ(widget->getGlobalIntensityButtonRect().isEmpty(), !c.globalIntensity);
        EXPECT_EQ(widget->getDrawnToolText(), c.text);
    }
}

TEST_F(ProjectorWidgetTest, EnabledLayerStacksOnTopAndReturnSendsItsLayers) {
    ProjectorWidget* widget = addWidget(L"P1", L"Stage left");
    QSignalSpy sends(widget, &ProjectorWidget::sendToProj);
    struct Case {
        ProjectorLayer layer;
        int sent;  // -1: nothing
    };
    // Several layers can share one sent value: four of these send 142.
    const Case cases[] = {{ProjectorLayer::Mask, 142},       {ProjectorLayer::MapperMask, 64},
                          {ProjectorLayer::Warp, 1},         {ProjectorLayer::BackgroundImage, 142},
                          {ProjectorLayer::BlendMask, 32},   {ProjectorLayer::Identify, -1},
                          {ProjectorLayer::ScreenMask, 142}, {ProjectorLayer::BrightnessUniformity, 142}};
    for (const Case& c : cases) {
        SCOPED_TRACE(layerBits(c.layer));
        canvas.setEnabledLayer(c.layer);
        // Drops anything the layer change may have emitted, so that the count covers the key press
        // alone.
        sends.clear();
        // The scene hands key events to its focus item, so without the focus Return would not
        // reach the widget.
        widget->setFocus();
        QTest::keyClick(view->viewport(), Qt::Key_Return);
        if (c.sent < 0) {
            EXPECT_EQ(sends.count(), 0);
        } else {
            ASSERT_EQ(sends.count(), 1);
            EXPECT_EQ(sends.at(0).at(0).toInt(), c.sent);
        }
        IdentityLayer* identity = qobject_cast<IdentityLayer*>(widget->getLayer(ProjectorLayer::Identify));
        EXPECT_EQ(identity->zValue(), c.layer == ProjectorLayer::Identify ? 1.0 : 0.1);
        EXPECT_EQ(identity->isEnabled(), c.layer == ProjectorLayer::Identify);
        // The background stays at the bottom even while it is the enabled layer itself.
        EXPECT_EQ(widget->getLayer(ProjectorLayer::BackgroundImage)->zValue(), 0.0);
    }
    // Enter on the keypad sends as Return does.
    canvas.setEnabledLayer(ProjectorLayer::Warp);
    sends.clear();
    QTest::keyClick(view->viewport(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(sends.count(), 1);
    EXPECT_EQ(sends.at(0).at(0).toInt(), 1);
}

TEST_F(ProjectorWidgetTest, AsksForTheBrightnessLayerOnlyWhenItIsNotEnabled) {
    ProjectorWidget* widget = addWidget(L"P1", L"Stage left");
    QSignalSpy active(widget, &ProjectorWidget::setActiveLayer);
    QSignalSpy focus(widget, &ProjectorWidget::focusProjector);
    widget->focusObject(widget);
    ASSERT_EQ(active.count(), 1);
    EXPECT_EQ(active.at(0).at(0).value<ProjectorLayer>(), ProjectorLayer::BrightnessUniformity);
    EXPECT_EQ(focus.count(), 1);
    // The signal is a request, and the test carries it out by hand. Both calls below then find the
    // layer enabled, and since the spies count from the start, totals still at 1 mean nothing more
    // was emitted.
    canvas.setEnabledLayer(ProjectorLayer::BrightnessUniformity);
    widget->focusObject(widget);
    widget->handleSetActiveLayer(ProjectorLayer::BrightnessUniformity);
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(focus.count(), 1);
}

TEST_F(ProjectorWidgetTest, HoverNamesWhatEachButtonDoes) {
    ProjectorWidget* widget = addWidget(L"P1", L"Stage left");
    layOut(widget);
    hover(widget, widget->getNameButtonRect().center());
    EXPECT_EQ(widget->toolTip(), "Edit properties for Stage left (Ctrl+P)");
    hover(widget, widget->getGridSizeButtonRect().center());
    EXPECT_EQ(widget->toolTip(), "Change Grid Size (Ctrl+G)");
    // A point on the raster, away from the title bar: the tool tip of the button hovered before
    // must be cleared.
    hover(widget, {900, 500});
    EXPECT_EQ(widget->toolTip(), "");

    canvas.setKeystoneMode(true);
    // Painted again, so that the rectangle used below is the one laid out in keystone mode.
    layOut(widget);
    hover(widget, widget->getGridSizeButtonRect().center());
    EXPECT_EQ(widget->toolTip(), "Grid Size");
    click(widget, widget->getGridSizeButtonRect().center());
    EXPECT_TRUE(topLevels<WarpResolutionDialog>("warpResolutionDialog").empty());
    // No box in keystone mode: the bar's own colour shows where the box would be.
    const QImage image = renderWidget(widget);
    const QRectF box = widget->getGridSizeButtonRect();
    // Compares two pixels of the same image instead of naming a colour, because the bar's colour
    // changes with hover and selection.
    EXPECT_EQ(pixelAt(image, widget, {box.left() + 2, box.bottom() - 2}), pixelAt(image, widget, {1000, -35}));

    canvas.setKeystoneMode(false);
    canvas.setEnabledLayer(ProjectorLayer::BrightnessUniformity);
    layOut(widget);
    hover(widget, widget->getGlobalIntensityButtonRect().center());
    EXPECT_EQ(widget->toolTip(), "Set Global Intensity  (Ctrl+I)");

    // Set directly, without a call to the widget, which can learn of it by asking isSending. The
    // name button then no longer shows the tip it had at the start.
    canvas.sending = true;
    hover(widget, widget->getNameButtonRect().center());
    EXPECT_EQ(widget->toolTip(), "");
}

TEST_F(ProjectorWidgetTest, IntensityPopUpPushesOneCommandOnlyForAChange) {
    ProjectorWidget* widget = addWidget(L"P1", L"Stage left");
    canvas.setEnabledLayer(ProjectorLayer::BrightnessUniformity);
    layOut(widget);
    // Clicks the intensity button and returns the one slider window. ASSERT macros need a function
    // that returns void, so this reports with EXPECT and returns null, which the caller asserts
    // on.
    const auto popUp = [&] {
        click(widget, widget->getGlobalIntensityButtonRect().center());
        const auto sliders = topLevels<BrightnessSlider>("brightnessSlider");
        EXPECT_EQ(sliders.size(), 1u);
        return sliders.empty() ? nullptr : sliders.front();
    };
    BrightnessSlider* slider = popUp();
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(slider->isVisible());
    auto* text = slider->findChild<QLineEdit*>("textBrightness");
    // Return with the text untouched confirms the value already set, so no command may reach the
    // undo stack.
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(undoStack.count(), 0);

    slider = popUp();
    ASSERT_NE(slider, nullptr);
    // The field was looked up in the first pop-up, so this step relies on the second click showing
    // the same slider again. Selecting everything makes the typed text replace the old value.
    text->selectAll();
    QTest::keyClicks(text, "99.9");
    QTest::keyClick(text, Qt::Key_Return);
    ASSERT_EQ(undoStack.count(), 1);
    EXPECT_TRUE(pushFailures.empty());
    EXPECT_NEAR(sets[0]->getBrightnessUniformity()->getGlobalIntensity(), 0.999, 1e-6);
    // Undo must restore the value in the set and also the one the slider shows.
    undoStack.undo();
    EXPECT_NEAR(sets[0]->getBrightnessUniformity()->getGlobalIntensity(), 1.0, 1e-6);
    EXPECT_NEAR(slider->getBrightness(), 1.0, 1e-6);
}

TEST_F(ProjectorWidgetTest, GridSizeDialogOpensOnceAndRelaysItsUndoSignals) {
    ProjectorWidget* widget = addWidget(L"P1", L"Stage left");
    layOut(widget);
    click(widget, widget->getGridSizeButtonRect().center());
    // The second click must find the dialog already there and not create another.
    click(widget, widget->getGridSizeButtonRect().center());
    const auto dialogs = topLevels<WarpResolutionDialog>("warpResolutionDialog");
    ASSERT_EQ(dialogs.size(), 1u);
    // The signals are emitted by hand, so the relay is tested without changing a grid. The log
    // must show begin before end.
    Q_EMIT dialogs.front()->beginUndoMacro("Grid");
    Q_EMIT dialogs.front()->endUndoMacro();
    EXPECT_EQ(undoLog, (std::vector<QString>{"begin Grid", "end"}));
    // Not while another layer is enabled.
    canvas.setEnabledLayer(ProjectorLayer::Mask);
    widget->showWarpResolutionDialogAtPoint(QPoint(10, 10));
    EXPECT_EQ(topLevels<WarpResolutionDialog>("warpResolutionDialog").front(), dialogs.front());
}

TEST_F(ProjectorWidgetTest, InitialWarpResolutionGivesTheGridItsColumnsAndRows) {
    // A radial-basis warp (a new set's) is resampled, a mesh warp gets the grid.
    ProjectorWidget* radial = addWidget(L"P1", L"Stage left");
    // Sets are stored in the order the widgets were added: sets[0] belongs to the radial widget,
    // and the mesh set made from it becomes sets[1].
    ProjectorWidget* mesh = addWidgetFor(PlyraMainTest::setWithMeshWarp(*sets[0]), 1);
    ASSERT_NE(sets[1]->getForwardMapMesh(), nullptr);
    for (ProjectorWidget* widget : {radial, mesh}) {
        SCOPED_TRACE(widget == mesh ? "mesh" : "radial");
        widget->setInitialWarpResolution(Point<int, 2>(5, 4));
        const Point<int, 2> grid = widget->getSet()->getForwardMap()->getResolution();
        EXPECT_EQ(grid[0], 5);
        EXPECT_EQ(grid[1], 4);
    }
}

TEST_F(ProjectorWidgetTest, LongNamesAreElidedAndTooNarrowOnesLeaveTheIcon) {
    struct Case {
        const wchar_t* name;
        int width;
        bool elided, iconOnly;
    };
    // The same long name is cut at width 300 and dropped altogether at width 40, where the drawn
    // name is empty and not a lone ellipsis.
    const Case cases[] = {{L"Stage left", 1920, false, false},
                          {L"A very long projector name that does not fit", 300, true, false},
                          {L"A very long projector name that does not fit", 40, false, true}};
    int column = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ProjectorWidget* widget = addWidget(L"P" + std::to_wstring(column), c.name, c.width, 200, column);
        ++column;
        layOut(widget);
        const QString name = QString::fromWCharArray(c.name);
        if (c.iconOnly) {
            EXPECT_TRUE(widget->getDrawnName().isEmpty());
            EXPECT_TRUE(widget->getNameTextRect().isEmpty());
        } else if (c.elided) {
            EXPECT_TRUE(widget->getDrawnName().endsWith(QChar(0x2026)));
            // Without the ellipsis at its end, the drawn text must be the beginning of the full
            // name.
            EXPECT_TRUE(name.startsWith(widget->getDrawnName().chopped(1)));
            EXPECT_LE(widget->getNameButtonRect().right(), widget->getRubberBandRect().right());
        } else {
            EXPECT_EQ(widget->getDrawnName(), name);
        }
    }
}

TEST_F(ProjectorWidgetTest, SelectedPointsColourComesFromTheActionsPlace) {
    ProjectorWidget* widget = addWidget(L"P1", L"Stage left");
    EXPECT_EQ(widget->getTestPatternColour(), 6);
    QActionGroup group(nullptr);
    std::vector<QAction*> actions;
    for (int i = 0; i < 7; ++i)
        actions.push_back(group.addAction(QString::number(i)));
    canvas.calls.clear();
    widget->setSelPtsColor(actions[3]);
    // The colour is the action's place in its group counted from 1, so actions[3] gives 4,
    // although its text is "3".
    EXPECT_EQ(widget->getTestPatternColour(), 4);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"setTestPatternColor 4", "selectedPointsColourChanged"}));
    // The same colour again is pushed but is no change.
    canvas.calls.clear();
    widget->setSelPtsColor(actions[3]);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"setTestPatternColor 4"}));
}

TEST_F(ProjectorWidgetTest, SelectionIsAnnouncedAndShownOnTheMarker) {
    ProjectorWidget* widget = addWidget(L"P1", L"Stage left");
    QSignalSpy selected(widget, &ProjectorWidget::projectorGotSelected);
    // Set before the layer is enabled, because the marker takes its text at that moment.
    widget->setIdentityString("1");
    canvas.setEnabledLayer(ProjectorLayer::Identify);
    // Enabling the layer was itself recorded; clearing here leaves what the selection alone
    // causes.
    canvas.calls.clear();
    widget->setSelected(true);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_TRUE(selected.at(0).at(1).toBool());
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"marker '1' selected"}));
}

TEST_F(ProjectorWidgetTest, LinesEvaluatedWhileAndAfterTheWidgetGoesTouchNothing) {
    ProjectorWidget* widget = addWidget(L"P1", L"Stage left");
    const auto callback = widget->getLineSegmentsCallback();
    std::atomic<bool> gone{false};
    std::atomic<int> afterDeletion{0};
    // An evaluation job on another thread keeps handing lines over while the widget goes; the
    // sanitizers see any read of the deleted widget.
    std::thread job([&] {
        while (afterDeletion.load() < 100) {
            // Read before the callback runs, so a call is counted only if it began after the
            // widget was gone. A call that overlaps the deletion is made but not counted.
            const bool deleted = gone.load();
            callback(WarpLineSegmentList{{1, 2, 3, 4, 1}});
            if (deleted)
                afterDeletion.fetch_add(1);
        }
    });
    // Destroys the widget on this thread while the job may be inside the callback. The widget
    // pointer must not be used from here on.
    widgets.clear();
    gone.store(true);
    job.join();
    // One thread does the counting and its loop stops at 100, so the total is exact.
    EXPECT_EQ(afterDeletion.load(), 100);
}

// --- The identity and background layers ---

TEST_F(ProjectorWidgetTest, IdentityMarkerShowsWhileEnabled) {
    ProjectorWidget* widget = addWidget(L"P1", L"Stage left");
    auto* identity = qobject_cast<IdentityLayer*>(widget->getLayer(ProjectorLayer::Identify));
    widget->setIdentityString("1");
    EXPECT_TRUE(identity->boundingRect().isEmpty());
    EXPECT_EQ(pixelAt(renderWidget(widget), widget, {760, 340}), QColor(255, 255, 255, 255));

    canvas.setEnabledLayer(ProjectorLayer::Identify);
    EXPECT_EQ(identity->boundingRect(), QRectF(0, 0, 1920, 1080));
    struct Case {
        bool selected;
        QColor box;
    };
    // The marker is a square of 432 centred on the raster: x from (1920 - 432) / 2 = 744 to 1176,
    // y from (1080 - 432) / 2 = 324 to 756. The first two points below lie just inside opposite
    // corners, the other two outside its left and right edges, where the raster stays white.
    for (const Case& c : {Case{false, QColor(0, 0, 0)}, Case{true, QColor(111, 154, 211)}}) {
        SCOPED_TRACE(c.selected);
        widget->setSelected(c.selected);
        const QImage image = renderWidget(widget);
        EXPECT_EQ(pixelAt(image, widget, {760, 340}), c.box);
        EXPECT_EQ(pixelAt(image, widget, {1170, 735}), c.box);  // inside the square of 432
        EXPECT_EQ(pixelAt(image, widget, {650, 335}), QColor(Qt::white));
        EXPECT_EQ(pixelAt(image, widget, {1185, 540}), QColor(Qt::white));
        int white = 0;
        // Samples every second pixel of the square. The digit is white on either box colour, so
        // white found here comes from the text.
        for (int x = 744; x < 1176; x += 2)
            for (int y = 324; y < 756; y += 2)
                white += pixelAt(image, widget, {double(x), double(y)}) == QColor(Qt::white);
        EXPECT_GT(white, 100);  // the font pixels
    }

    // A new text does not replace a marker already on show: "1" stays until the layer is disabled,
    // and "2" appears when it is enabled again.
    widget->setIdentityString("2");
    EXPECT_EQ(identity->getShownText(), "1");
    canvas.setEnabledLayer(ProjectorLayer::Warp);
    EXPECT_EQ(identity->getShownText(), "");
    canvas.setEnabledLayer(ProjectorLayer::Identify);
    EXPECT_EQ(identity->getShownText(), "2");
}

TEST_F(ProjectorWidgetTest, BackgroundImageFillsTheWarpAreaUntilReset) {
    ProjectorWidget* widget = addWidget(L"P1", L"Stage left");
    auto* background = qobject_cast<BackgroundImageLayer*>(widget->getLayer(ProjectorLayer::BackgroundImage));
    EXPECT_EQ(background->boundingRect(), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(pixelAt(renderWidget(widget), widget, {1900, 1000}), QColor(Qt::white));

    // The image is 2:1 and the raster 16:9. Fitted with its ratio kept it would be 1920 x 960 and
    // miss (5, 5) or (1900, 1000), depending on its alignment; red at both points shows that it
    // covers the area.
    QImage red(100, 50, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    widget->setWarpBackImg(red);
    const QImage image = renderWidget(widget);
    EXPECT_EQ(pixelAt(image, widget, {1900, 1000}), QColor(255, 0, 0));
    EXPECT_EQ(pixelAt(image, widget, {5, 5}), QColor(255, 0, 0));

    background->reset();
    EXPECT_EQ(pixelAt(renderWidget(widget), widget, {1900, 1000}), QColor(Qt::white));
    EXPECT_EQ(background->boundingRect(), QRectF(0, 0, 1920, 1080));
}

TEST_F(ProjectorWidgetTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    view->setTransform(QTransform::fromScale(0.2, 0.2));
    // Set before the widgets are added, since each is placed by the cell size of that moment. At
    // zoom 0.2 a cell takes 500 x 320 pixels.
    canvas.cellSize = QSizeF(2500, 1600);
    ProjectorWidget* left = addWidget(L"P1", L"Stage left");
    ProjectorWidget* right = addWidget(L"P2", L"Stage right", 1920, 1080, 1);
    right->setIdentityString("2");
    canvas.setEnabledLayer(ProjectorLayer::Identify);
    // Enabling through the canvas reached both widgets, so the left one is switched off
    // afterwards. The picture then has a selected projector without a marker beside one marked
    // "2".
    left->getLayer(ProjectorLayer::Identify)->setEnabled(false);
    left->setSelected(true);
    view->resize(960, 360);
    // The border between the two cells at half their height, which puts both projectors in the 960
    // x 360 view.
    view->centerOn(QPointF(2500, 800));
    EXPECT_FALSE(PlyraTest::takeScreenshot(view.get(), folder, "ProjectorWidget", {}).isNull());
}
