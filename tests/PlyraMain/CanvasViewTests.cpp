/*
 * Runs a CanvasView through zooming, fitting, wheel turns and resizing, and checks the resulting
 * transform and the signals that announce it. The zoom limits depend on the scene's size and the
 * current scale, so the zoom tests first set the scene rectangle and then a starting scale, run
 * one operation and read the scale back from the view's transform. Two signal spies in the fixture
 * count emissions from its construction on, which is why the loops clear them right before the
 * step they measure.
 */
#include "PlyraMain/canvas/CanvasView.h"
#include "PlyraControl/PlyraException.h"
#include "CanvasWorld.h"
#include "Screenshot.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

class CanvasViewTest : public PlyraTest::CanvasWorld {
protected:
    // The base class is built before these members, so `view` can already be used when the spies
    // attach to it.
    CanvasViewTest() : scales(view.get(), &CanvasView::hasNewScale), sizes(view.get(), &CanvasView::hasNewSize) {}

    // Reads the horizontal factor only; tests that need equal scaling on both axes also check m22.
    double scale() const { return view->transform().m11(); }
    // Replaces the whole transform without going through the view's zoom methods, so a test can
    // start beyond their limit, for example at 9.0.
    void setScale(double s) { view->setTransform(QTransform::fromScale(s, s)); }
    // A wheel turn over the viewport at `cursor` (viewport pixels).
    void turnWheel(QPoint cursor, int delta) {
        // The pixel delta stays empty and the turn is given as a vertical angle delta, in eighths
        // of a degree: 120 is one 15 degree notch.
        QWheelEvent event(QPointF(cursor), QPointF(view->viewport()->mapToGlobal(cursor)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Delivery is synchronous, so the event can live on the stack and the new scale can be
        // read as soon as this returns.
        QApplication::sendEvent(view->viewport(), &event);
        // Expected for a refused zoom too: an ignored wheel event would travel on to the parent
        // widget.
        EXPECT_TRUE(event.isAccepted());
    }

    QSignalSpy scales;
    QSignalSpy sizes;
};

}  // namespace

TEST_F(CanvasViewTest, IsAGreyBackgroundThatScrollsByDragging) {
    EXPECT_EQ(view->backgroundBrush().style(), Qt::SolidPattern);
    EXPECT_EQ(view->backgroundBrush().color(), QColor(146, 146, 146, 255));
    EXPECT_EQ(view->dragMode(), QGraphicsView::ScrollHandDrag);
}

TEST_F(CanvasViewTest, ZoomInStepsBy1Point2UpToExactly4Point5) {
    scene.setSceneRect(0, 0, 4000, 3000);
    struct Case {
        double before, after;
    };
    // 3.7 * 1.2 = 4.44 is still under the limit, while 4.0 * 1.2 = 4.8 is cut to 4.5. A scale
    // already above the limit, 9.0, comes down to it.
    const Case cases[] = {{1.0, 1.2}, {0.5, 0.6}, {3.7, 4.44}, {4.0, 4.5}, {4.5, 4.5}, {9.0, 4.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        setScale(c.before);
        scales.clear();
        view->zoomIn();
        EXPECT_NEAR(scale(), c.after, 1e-12);
        EXPECT_NEAR(view->transform().m22(), c.after, 1e-12);
        // One signal even from 4.5 to 4.5, where the scale does not change.
        EXPECT_EQ(scales.count(), 1);
    }
}

TEST_F(CanvasViewTest, ZoomInAfterAFitAboveTheLimitComesBackTo4Point5) {
    // The rectangle has the proportions of the 1000 x 720 view, so the fit gives a scale near 10,
    // well above the zoom limit.
    scene.setSceneRect(0, 0, 100, 72);
    view->zoomToFit(scene.sceneRect());
    ASSERT_GT(scale(), 4.5);
    view->zoomIn();
    EXPECT_DOUBLE_EQ(scale(), 4.5);
}

TEST_F(CanvasViewTest, FitTellsTheCanvasThenFitsTheSceneAsItThenStands) {
    scene.setSceneRect(0, 0, 100, 100);
    double scaleSeen = 0;
    // The canvas answers a new scale by enlarging its scene, as the grid of cells does.
    QObject::connect(view.get(), &CanvasView::hasNewScale, [&] {
        // Runs inside zoomToFit, so it sees the scale of the first fit and changes the scene
        // before the second.
        scaleSeen = scale();
        scene.setSceneRect(0, 0, 4000, 1000);
    });
    view->zoomToFit(QRectF(0, 0, 100, 100));
    // Only the first fit is announced; a signal after the second would make the canvas change its
    // scene once more.
    EXPECT_EQ(scales.count(), 1);
    // Width is the tighter side: 1000 / 4000 = 0.25 against 720 / 1000 = 0.72. The tolerance of
    // 0.01 equals 40 pixels of width, room enough for a small margin.
    const QSize viewport = view->viewport()->size();
    EXPECT_GT(scaleSeen, 5.0);  // the first fit shows the 100 x 100 rectangle
    // The second fit shows the whole 4000 wide scene: about a quarter.
    EXPECT_NEAR(scale(), viewport.width() / 4000.0, 0.01);
    EXPECT_DOUBLE_EQ(view->transform().m22(), scale());
}

TEST_F(CanvasViewTest, ZoomOutStopsWhenTheSceneIsUnderAQuarterOfTheView) {
    struct Case {
        QSizeF scene;
        double before;
        bool zooms;
    };
    // The view is 1000 x 720: at scale 1 a scene narrower than 250 or lower than 180 stays.
    const Case cases[] = {
        {{4000, 3000}, 1.0, true}, {{300, 200}, 1.0, true},  {{200, 3000}, 1.0, false},
        {{3000, 170}, 1.0, false}, {{300, 200}, 0.5, false}, {{100, 100}, 3.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scene.width() << " x " << c.scene.height() << " at " << c.before);
        scene.setSceneRect(QRectF(QPointF(0, 0), c.scene));
        setScale(c.before);
        scales.clear();
        view->zoomOut();
        EXPECT_NEAR(scale(), c.zooms ? c.before / 1.2 : c.before, 1e-12);
        // Unlike zoomIn at its limit, a refused zoomOut emits nothing.
        EXPECT_EQ(scales.count(), c.zooms ? 1 : 0);
    }
}

TEST_F(CanvasViewTest, WheelZoomsAboutThePointUnderTheCursor) {
    struct Case {
        const char* name;
        QSizeF scene;
        int delta;
        double after;
        int signals;
    };
    const Case cases[] = {
        {"towards the screen", {8000, 6000}, 120, 1.2, 1},
        {"no delta zooms in", {8000, 6000}, 0, 1.2, 1},
        {"towards the user", {8000, 6000}, -120, 1.0 / 1.2, 1},
        {"refused zoom out", {8000, 150}, -120, 1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.setSceneRect(QRectF(QPointF(0, 0), c.scene));
        // Scene and scale come before the scroll bars, whose ranges follow from both; a value set
        // earlier would be clamped to the old range.
        setScale(1.0);
        // Far from both ends of the range, so the view can scroll either way to hold the point and
        // is not stopped at an edge.
        view->horizontalScrollBar()->setValue(2500);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
        const QPoint cursor(411, 263);
        const QPointF under = view->mapToScene(cursor);
        scales.clear();
        turnWheel(cursor, c.delta);
        EXPECT_NEAR(scale(), c.after, 1e-12);
        EXPECT_EQ(scales.count(), c.signals);
        // Truncation to whole pixels leaves the point within one screen pixel.
        const QPointF now = view->mapToScene(cursor);
        EXPECT_NEAR(now.x(), under.x(), 1.0 / c.after + 1e-9);
        EXPECT_NEAR(now.y(), under.y(), 1.0 / c.after + 1e-9);
    }
}

TEST_F(CanvasViewTest, FailingReceiversStayInsideTheHandlers) {
    scene.setSceneRect(0, 0, 8000, 6000);
    // A local context object: its destruction at the end of the test disconnects both throwing
    // lambdas while the fixture's view still exists.
    QObject receiver;
    QObject::connect(view.get(), &CanvasView::hasNewScale, &receiver,
                     [] { PLYRA_THROW(PlyraException::GeneralError, L"no cells"); });
    QObject::connect(view.get(), &CanvasView::hasNewSize, &receiver,
                     [] { PLYRA_THROW(PlyraException::GeneralError, L"no room"); });
    // The exception starts in a slot called from an event handler and must not pass through Qt's
    // event loop. The scale of 1.2 checked next shows that the zoom itself is kept.
    turnWheel(QPoint(100, 100), 120);
    EXPECT_NEAR(scale(), 1.2, 1e-12);
    view->resize(900, 700);
    // Stops the test here if a message is missing, since the lines below index the list.
    ASSERT_EQ(messages.messages().size(), 2u);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("no cells"));
    EXPECT_EQ(messages.messages()[1].text, QStringLiteral("no room"));
    EXPECT_EQ(messages.messages()[1].kind, 3);
    EXPECT_EQ(messages.messages()[1].title, QStringLiteral("Error"));
}

TEST_F(CanvasViewTest, ResizeTellsTheNewSize) {
    sizes.clear();
    view->resize(800, 600);
    QApplication::processEvents();
    // A lower bound, because processEvents may deliver further resize events.
    EXPECT_GE(sizes.count(), 1);
    EXPECT_EQ(view->size(), QSize(800, 600));
}

TEST_F(CanvasViewTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    scene.setSceneRect(0, 0, 4000, 3000);
    EXPECT_FALSE(PlyraTest::takeScreenshot(view.get(), folder, "CanvasView", {}).isNull());
}
