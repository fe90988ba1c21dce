#include "PlyraMain/canvas/AddEdgeBlendPanel.h"
#include "PlyraMain/canvas/BlendLayer.h"
#include "PlyraMain/canvas/BlendLockScope.h"
#include "PlyraMain/canvas/BlendRenderer.h"
#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraMain/canvas/CanvasScene.h"
#include "PlyraMain/canvas/EdgeBlendGraphic.h"
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraMain/dialogs/DropOffDialog.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraMain/shell/WarpEvaluator.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Common/CriticalSectionLock.h"
#include "CanvasWorld.h"
#include "FakeProjectors.h"
#include "SettingsSandbox.h"
#include "WaitUntil.h"
#include "Testing/FakeDeviceManager.h"
#include "Qt/HVLQtGui/TimeSource.h"

#include <QAbstractButton>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

/// The canvas world with a canvas scene over an application model whose projectors are fake
/// devices of 1920 x 1200; the scene's undo signals reach the world's stack, which the scene's
/// reset clears.
class BlendLayerTest : public PlyraTest::CanvasWorld {
protected:
    BlendLayerTest() {
        manager.install();
        showWithUndo(&canvas);
    }
    ~BlendLayerTest() override {
        states()->stop();
        undoStack.clear();
        view->setScene(nullptr);
    }

    /// A projector of the document, shown by the widget the model's announcement adds.
    ProjectorWidget* addToDocument(const std::wstring& uid) {
        auto& device = PlyraTest::makeFakeProjectorDevice(manager, log, uid, uid);
        const auto connection =
            QObject::connect(&model, &PlyraModel::projectorAdded, &canvas, &CanvasScene::addProjectorWidget);
        const bool added = model.addProjector(new PlyraProjector(&device, &manager));  // the model takes it
        QObject::disconnect(connection);
        ProjectorWidget* widget = nullptr;
        if (!added || !canvas.getProjectorWidgetByUID(widget, PlyraProjectorUID(uid)))
            ADD_FAILURE() << "not added";
        return widget;
    }
    PlyraControl::Configuration& configuration() { return *model.document->getConfiguration(); }
    std::shared_ptr<BlendStateManager> states() { return model.getBlendStateManager(); }
    /// Manual blend with the Blend layer enabled.
    void editManualBlends() {
        configuration().setBlendMode(BlendModeManual);
        canvas.setEnabledLayer(ProjectorLayer::Blend);
    }
    static BlendLayer* layerOf(ProjectorWidget* widget) {
        return dynamic_cast<BlendLayer*>(widget->getLayer(ProjectorLayer::Blend));
    }
    /// Adds an edge blend by the context menu along the edge nearest to `at`.
    static void addEdgeBlend(ProjectorWidget* widget, QPointF at) {
        layerOf(widget)->setRightClickPositions(at, QPointF());
        layerOf(widget)->addEdgeBlendAtRightClickMousePos();
    }
    /// Forgets the recalculation requests made so far.
    void forgetRequests() {
        states()->start();
        states()->stop();
        ASSERT_FALSE(states()->isDirty());
    }
    /// The alpha of the shown picture's pixel (x, y).
    static int shownAlpha(BlendLayer* layer, int x, int y) {
        return layer->getDisplayBuffer()[(static_cast<std::size_t>(y) * layer->getImageWidth() + x) * 4 + 3];
    }
    /// Waits until the picture shows the left (or the right) edge dark and the other side light.
    static bool showsDarkEdge(BlendLayer* layer, bool left) {
        const int row = layer->getImageHeight() / 2;
        const int dark = left ? 0 : layer->getImageWidth() - 1;
        const int light = left ? layer->getImageWidth() - 1 : 0;
        return PlyraTest::waitUntil(
            [&] { return shownAlpha(layer, dark, row) == 255 && shownAlpha(layer, light, row) == 0; },
            left ? "the left edge dark" : "the right edge dark");
    }
    /// Every edgeBlendCountChanged of the widget's blend layer: (uid, count).
    std::vector<std::pair<std::wstring, unsigned>>& countsOf(ProjectorWidget* widget) {
        auto& counts = m_counts.emplace_back();
        QObject::connect(layerOf(widget), &BlendLayer::edgeBlendCountChanged, layerOf(widget),
                         [&counts](std::wstring uid, unsigned count) { counts.emplace_back(uid, count); });
        return counts;
    }
    /// The scene around the widget's raster rendered at a tenth of its size.
    QImage renderRaster(ProjectorWidget* widget) {
        QImage image(192, 120, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        canvas.render(&painter, QRectF(0, 0, 192, 120), widget->mapRectToScene(QRectF(0, 0, 1920, 1200)));
        return image;
    }

    PlyraTest::SettingsSandbox settings;
    std::shared_ptr<PlatformTesting::FakeCallLog> log = std::make_shared<PlatformTesting::FakeCallLog>();
    PlatformTesting::FakeDeviceManager manager;
    PlyraModel model;
    CanvasScene canvas{view.get(), &model};

private:
    std::deque<std::vector<std::pair<std::wstring, unsigned>>> m_counts;
};

struct SizeCase {
    int width, height, imageWidth, imageHeight;
};

TEST_F(BlendLayerTest, ThePictureHasATenthOfTheBlendResolutionAndCoversTheWholeBlend) {
    const SizeCase cases[] = {{1920, 1200, 192, 120}, {1925, 1209, 192, 120}, {9, 40, 0, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Blend blend(nullptr, Point<int, 2>(c.width, c.height));
        BlendLayer layer(view.get(), &blend, nullptr, nullptr);
        EXPECT_EQ(layer.getImageWidth(), c.imageWidth);
        EXPECT_EQ(layer.getImageHeight(), c.imageHeight);
        EXPECT_EQ(layer.getDisplayBuffer(),
                  std::vector<std::uint8_t>(static_cast<std::size_t>(c.imageWidth) * c.imageHeight * 4, 0));
        EXPECT_EQ(layer.boundingRect(), QRectF(0, 0, c.width, c.height));
        EXPECT_FALSE(layer.hasEdgeBlend());
    }
}

TEST_F(BlendLayerTest, TheRenderedPictureIsPaintedStretchedOverTheRaster) {
    ProjectorWidget* widget = addToDocument(L"P1");
    editManualBlends();
    addEdgeBlend(widget, QPointF(5, 600));
    states()->start();
    ASSERT_TRUE(showsDarkEdge(layerOf(widget), true));
    EXPECT_FALSE(layerOf(widget)->isImageStale());

    // The layer's own painting over white at a tenth of the raster's size: the picture pixel
    // for pixel, the tint laid over the white by the picture's alpha.
    BlendLayer* layer = layerOf(widget);
    EXPECT_EQ(layer->boundingRect(), QRectF(0, 0, 1920, 1200));
    QImage painted(192, 120, QImage::Format_RGB32);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        painter.scale(0.1, 0.1);
        layer->paint(&painter, nullptr, nullptr);
    }
    int wrong = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 192; ++x) {
            const double a = shownAlpha(layer, x, y) / 255.0;
            const QColor expected(qRound(255 - a * (255 - 111)), qRound(255 - a * (255 - 154)),
                                  qRound(255 - a * (255 - 211)));
            const QColor got = painted.pixelColor(x, y);
            wrong += std::abs(got.red() - expected.red()) > 1 || std::abs(got.green() - expected.green()) > 1 ||
                     std::abs(got.blue() - expected.blue()) > 1;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(painted.pixelColor(0, 60), QColor(111, 154, 211)) << "opaque tint at the black curve";
    EXPECT_EQ(painted.pixelColor(150, 60), QColor(Qt::white)) << "clear where the light stays";
}

TEST_F(BlendLayerTest, AChangeDuringARenderVeilsThePictureDropsThatRenderAndAsksAgain) {
    ProjectorWidget* widget = addToDocument(L"P1");
    editManualBlends();
    addEdgeBlend(widget, QPointF(5, 600));
    BlendLayer* layer = layerOf(widget);
    states()->start();
    ASSERT_TRUE(showsDarkEdge(layer, true));
    const QColor clear = renderRaster(widget).pixelColor(150, 60);

    // A render that waits for the blend lock, which the test holds.
    std::unique_lock<CriticalSectionLock> held(*configuration().getBlendLock());
    QMetaObject::invokeMethod(layer->getRenderer(), "render", Qt::QueuedConnection);
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return layer->getRenderer()->isBusy(); }, "the render to begin"));
    std::vector<int> shownWhenAskedAgain;
    QObject::connect(layer, &BlendLayer::newImageNeeded, layer,
                     [&] { shownWhenAskedAgain.push_back(shownAlpha(layer, 0, 60)); });

    layer->flipConfiguration(false, true);  // the dark edge goes to the right
    EXPECT_TRUE(layer->isImageStale());
    EXPECT_TRUE(shownWhenAskedAgain.empty()) << "nothing is asked while the render runs";
    EXPECT_NE(renderRaster(widget).pixelColor(150, 60), clear) << "the veil";

    held.unlock();
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return !shownWhenAskedAgain.empty(); }, "the render's end"));
    EXPECT_EQ(shownWhenAskedAgain.front(), 255) << "the render's picture was not copied";
    EXPECT_FALSE(layer->isImageStale());
    ASSERT_TRUE(showsDarkEdge(layer, false));
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return !layer->getRenderer()->isBusy(); }, "the renderer idle"));
    EXPECT_EQ(renderRaster(widget).pixelColor(10, 60), clear) << "no veil once the picture is new";
}

TEST_F(BlendLayerTest, AChangeAfterThePictureCameButBeforeTheRenderEndedIsRenderedToo) {
    ProjectorWidget* widget = addToDocument(L"P1");
    editManualBlends();
    addEdgeBlend(widget, QPointF(5, 600));
    BlendLayer* layer = layerOf(widget);
    const int row = layer->getImageHeight() / 2;
    states()->start();
    ASSERT_TRUE(showsDarkEdge(layer, true));
    ASSERT_EQ(shownAlpha(layer, 60, row), 0) << "light beyond the white curve";

    // The next render is held on its thread once it has announced its picture, before it ends;
    // the layer's receiver and the count are queued before the hold begins.
    BlendRenderer* renderer = layer->getRenderer();
    int received = 0;
    QObject::connect(renderer, &BlendRenderer::imageDataReady, layer, [&] { ++received; });
    std::promise<void> announced;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> armed{true};
    const auto hold = QObject::connect(
        renderer, &BlendRenderer::imageDataReady, renderer,
        [&, released] {
            if (armed.exchange(false)) {
                announced.set_value();
                released.wait_for(std::chrono::seconds(10));
            }
        },
        Qt::DirectConnection);
    std::shared_ptr<void> releaseAtEnd(nullptr, [&](void*) {
        if (released.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            release.set_value();
        QObject::disconnect(hold);
    });
    layer->updateBlend();
    ASSERT_EQ(announced.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return received == 1; }, "the layer to take the picture"));
    ASSERT_TRUE(renderer->isBusy());

    // The white curve moves 600 blend pixels inwards, as an editor moves it: the layer asks for
    // a picture through updateBlend, while the renderer has not ended yet.
    EdgeBlendGraphic* editor = layer->getEdgeBlendGraphics().front();
    IProjectorGraphic::MoveSet moves;
    for (const std::wstring& uid : editor->curveUIDs(1))
        moves.insert({uid, Point<double, 2>(600.0, 0.0)});
    editor->moveControlPoints(moves);
    EXPECT_TRUE(layer->isImageStale());

    release.set_value();
    EXPECT_TRUE(PlyraTest::waitUntil([&] { return shownAlpha(layer, 60, row) > 0; }, "the wider band shown"));
    EXPECT_TRUE(PlyraTest::waitUntil([&] { return !renderer->isBusy() && !layer->isImageStale(); }, "no veil"));
}

/// The regions the paint events of a widget repainted, with the pictures the layer had taken
/// by each.
class PaintRecorder : public QObject {
public:
    struct Paint {
        QRegion region;
        int pictures;
    };
    explicit PaintRecorder(const int* pictures) : m_pictures(pictures) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            paints.push_back({static_cast<QPaintEvent*>(event)->region(), *m_pictures});
        return false;
    }
    /// The paints that reached into `rect`.
    std::vector<Paint> reaching(const QRect& rect) const {
        std::vector<Paint> found;
        for (const Paint& paint : paints)
            if (paint.region.intersects(rect))
                found.push_back(paint);
        return found;
    }
    /// Whether one paint covered the whole of `rect`.
    bool covered(const QRect& rect) const {
        for (const Paint& paint : paints)
            if (paint.region.intersected(rect) == QRegion(rect))
                return true;
        return false;
    }
    std::vector<Paint> paints;

private:
    const int* m_pictures;
};

/// A projector with an edge blend along its left edge whose first picture is shown, painted in
/// the view with a virtual clock installed and every paint of the view recorded.
class BlendLayerRepaintTest : public BlendLayerTest {
protected:
    void SetUp() override {
        widget = addToDocument(L"P1");
        editManualBlends();
        addEdgeBlend(widget, QPointF(5, 600));
        layer = layerOf(widget);
        editor = layer->getEdgeBlendGraphics().front();
        widget->updateSize();  // the grid's cells at the view's last scale
        QObject::connect(layer->getRenderer(), &BlendRenderer::imageDataReady, layer,
                         [this] { ++pictures; });  // queued after the layer's own receiver
        QObject::connect(layer->getRenderer(), &BlendRenderer::renderEnded, layer, [this] { ++ended; });  // likewise
        states()->start();
        ASSERT_TRUE(showsDarkEdge(layer, true));
        ASSERT_TRUE(PlyraTest::waitUntil([&] { return !layer->getRenderer()->isBusy() && ended >= pictures; },
                                         "the renderer idle and its end taken"));
        // The warp's evaluation runs on a pool thread and repaints the widget when its lines
        // come: it is over before the paints are watched.
        if (WarpEvaluator* evaluator = model.getWarpEvaluator(*widget->getUID()))
            evaluator->cancelJob();
        m_time = std::make_unique<ScopedTimeSource>(clock);
        settle();
        view->viewport()->installEventFilter(&recorder);
    }
    void TearDown() override { view->viewport()->removeEventFilter(&recorder); }

    /// Runs the posted events a few rounds: the scene's sweep of its changed items, then the
    /// paint the view asks for.
    static void settle() {
        for (int round = 0; round < 4; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    /// `rect` of the scene in the viewport, less the pixels its edges may share with others.
    QRect inViewport(const QRectF& rect) const {
        return view->mapFromScene(rect).boundingRect().adjusted(3, 3, -3, -3).intersected(view->viewport()->rect());
    }
    /// The white curve's middle point moves by `dx`, as the drag's undo command moves it.
    void moveWhiteMiddle(double dx) {
        IProjectorGraphic::MoveSet moves;
        moves.insert({editor->curveUIDs(1)[1], Point<double, 2>(dx, 0.0)});
        editor->moveControlPoints(moves);
    }
    /// The edited projector's raster in the viewport.
    QRect raster() const { return inViewport(widget->mapRectToScene(QRectF(0, 0, 1920, 1200))); }

    ProjectorWidget* widget = nullptr;
    BlendLayer* layer = nullptr;
    EdgeBlendGraphic* editor = nullptr;
    int pictures = 0;
    int ended = 0;  // renders whose end the layer has taken
    const std::shared_ptr<VirtualTimeSource> clock = std::make_shared<VirtualTimeSource>();
    PaintRecorder recorder{&pictures};

private:
    std::unique_ptr<ScopedTimeSource> m_time;
};

TEST_F(BlendLayerRepaintTest, AMovedCurveIsPaintedWithItsPictureOrOnceTheWaitRunsOutWithoutOne) {
    ASSERT_FALSE(raster().isEmpty()) << "the projector lies in the view";
    ASSERT_GE(editor->curveUIDs(1).size(), 3u);

    // No picture follows while the blends are not recalculated: the move is shown once the wait
    // for its picture runs out, and not before.
    states()->stop();
    moveWhiteMiddle(40.0);
    settle();
    EXPECT_TRUE(recorder.reaching(raster()).empty()) << "painted before the wait ran out";
    EXPECT_TRUE(layer->isRepaintWaiting());
    clock->advance(BlendLayer::kPictureWaitMs - 1);
    settle();
    EXPECT_TRUE(recorder.reaching(raster()).empty()) << "painted before the wait ran out";
    clock->advance(1);
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return recorder.covered(raster()); }, "the move painted"));
    EXPECT_FALSE(layer->isRepaintWaiting());
    EXPECT_EQ(recorder.paints.front().pictures, pictures) << "no picture came";

    // With the recalculation running, every paint of the projector after a move comes with the
    // picture of that move; the wait never runs out (the clock stands).
    const int before = pictures;
    states()->start();  // takes up the move made while it stood
    // The render's end comes after the renderer goes idle: the layer takes it (and may repaint)
    // before the paints below are watched.
    ASSERT_TRUE(
        PlyraTest::waitUntil([&] { return pictures > before && !layer->getRenderer()->isBusy() && ended >= pictures; },
                             "the stood move rendered and its end taken"));
    settle();
    for (const double dx : {-40.0, 25.0, -25.0}) {
        SCOPED_TRACE(dx);
        recorder.paints.clear();
        const int asked = pictures;
        moveWhiteMiddle(dx);
        ASSERT_TRUE(PlyraTest::waitUntil([&] { return pictures > asked && recorder.covered(raster()); },
                                         "the picture painted"));
        for (const PaintRecorder::Paint& paint : recorder.reaching(raster()))
            EXPECT_GT(paint.pictures, asked) << "painted before the picture came";
        ASSERT_TRUE(PlyraTest::waitUntil([&] { return !layer->getRenderer()->isBusy() && ended >= pictures; },
                                         "the renderer idle and its end taken"));
        settle();
        EXPECT_FALSE(layer->isRepaintWaiting());
    }
    EXPECT_EQ(clock->activeTimerCount(), 0) << "the wait was stopped by the pictures";
}

TEST_F(BlendLayerRepaintTest, AnUnchangedPictureRepaintsNothingAndAChangedOneIsPaintedWhateverAskedForIt) {
    ASSERT_FALSE(raster().isEmpty()) << "the projector lies in the view";
    // Recalculations that change nothing, as an edit of another projector makes them: each
    // brings a picture byte for byte the one shown, and nothing is painted.
    const std::vector<std::uint8_t> shown = layer->getDisplayBuffer();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        recorder.paints.clear();
        const int asked = pictures;
        states()->setDirty();
        ASSERT_TRUE(PlyraTest::waitUntil([&] { return pictures > asked && ended > asked; }, "the picture"));
        settle();
        EXPECT_EQ(layer->getDisplayBuffer(), shown);
        EXPECT_TRUE(recorder.reaching(raster()).empty()) << "the same picture was painted again";
    }

    // The blend changes behind the layer's back (the dark edge goes to the right): the picture
    // alone tells, and it is painted over the whole raster once it came.
    Blend* blend = widget->getSet()->getBlend();
    {
        const BlendLockScope lock(blend);
        blend->flipConfiguration(false, true);
    }
    recorder.paints.clear();
    const int asked = pictures;
    states()->setDirty();
    ASSERT_TRUE(showsDarkEdge(layer, false));
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return recorder.covered(raster()); }, "the new picture painted"));
    for (const PaintRecorder::Paint& paint : recorder.reaching(raster()))
        EXPECT_GT(paint.pictures, asked) << "painted before the picture came";
    EXPECT_EQ(clock->nowMs(), 0);
}

TEST_F(BlendLayerRepaintTest, AVeilPaintedWhileARenderRanGoesAtItsEndThoughThePictureIsTheSame) {
    const QPoint clearPlace = view->viewport()->mapTo(
        view->window(), view->mapFromScene(widget->mapToScene(QPointF(1500, 600))));  // light stays there
    ASSERT_TRUE(raster().contains(view->mapFromScene(widget->mapToScene(QPointF(1500, 600)))));
    const auto onScreen = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(view->window()->winId()).toImage().pixel(clearPlace);
    };
    const QRgb clear = onScreen();
    const std::vector<std::uint8_t> shown = layer->getDisplayBuffer();

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // A render waits for the blend lock, which the test holds; a repaint meanwhile veils the
        // picture on screen.
        std::unique_lock<CriticalSectionLock> held(*configuration().getBlendLock());
        const int asked = pictures;
        QMetaObject::invokeMethod(layer->getRenderer(), "render", Qt::QueuedConnection);
        ASSERT_TRUE(PlyraTest::waitUntil([&] { return layer->getRenderer()->isBusy(); }, "the render to begin"));
        widget->update();
        settle();
        ASSERT_NE(onScreen(), clear) << "the veil";

        held.unlock();
        ASSERT_TRUE(PlyraTest::waitUntil([&] { return pictures > asked && ended > asked; }, "the render's end"));
        settle();
        EXPECT_EQ(layer->getDisplayBuffer(), shown) << "the same picture";
        EXPECT_EQ(onScreen(), clear) << "the veil stayed";
    }
}

TEST_F(BlendLayerRepaintTest, AMoveThatGrowsTheProjectorRepaintsItsOldAndNewBoundsAtOnce) {
    states()->stop();
    const QRectF before = widget->sceneBoundingRect();
    const QRectF content = widget->getContentBounds();
    // The whole black curve (on the raster's left edge) moves 300 pixels out of the raster.
    IProjectorGraphic::MoveSet moves;
    for (const std::wstring& uid : editor->curveUIDs(0))
        moves.insert({uid, Point<double, 2>(-300.0, 0.0)});
    editor->moveControlPoints(moves);
    ASSERT_LT(widget->getContentBounds().left(), content.left() - 200) << "the projector grew to the left";
    const QRect after = inViewport(widget->sceneBoundingRect());
    ASSERT_FALSE(after.isEmpty()) << "the projector lies in the view";

    // The clock stands: the geometry change is painted without waiting for a picture.
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return recorder.covered(after); }, "the new bounds painted"));
    EXPECT_TRUE(recorder.covered(inViewport(before))) << "the old bounds";
    EXPECT_EQ(clock->nowMs(), 0);
}

TEST_F(BlendLayerTest, ABlendMaskEditWhileHiddenWaitsUntilTheLayerIsShown) {
    ProjectorWidget* widget = addToDocument(L"P1");
    BlendLayer* layer = layerOf(widget);

    forgetRequests();
    layer->latentBlendUpdate();
    EXPECT_TRUE(states()->isDirty()) << "a visible layer asks at once";

    canvas.setLayerVisibility(ProjectorLayer::Blend, false);
    forgetRequests();
    canvas.setLayerVisibility(ProjectorLayer::Blend, true);
    EXPECT_FALSE(states()->isDirty()) << "showing alone asks nothing";

    canvas.setLayerVisibility(ProjectorLayer::Blend, false);
    forgetRequests();
    layer->latentBlendUpdate();
    EXPECT_FALSE(states()->isDirty());
    EXPECT_TRUE(layer->isLatentUpdatePending());
    canvas.setLayerVisibility(ProjectorLayer::Blend, true);
    EXPECT_TRUE(states()->isDirty());
    EXPECT_FALSE(layer->isLatentUpdatePending());
}

TEST_F(BlendLayerTest, AnEdgeBlendAddedFromTheContextMenuEndsTheAddModeAndIsTheOnlySelectedOne) {
    ProjectorWidget* first = addToDocument(L"P1");
    ProjectorWidget* second = addToDocument(L"P2");
    editManualBlends();
    canvas.exclusivelySelect(first);
    QSignalSpy adding(&canvas, &CanvasScene::addingEdgeBlendChanged);
    const auto& counts = countsOf(second);
    canvas.setAddingEdgeBlend(true);
    ASSERT_TRUE(layerOf(second)->getAddEdgeBlendPanel()->isVisible());

    addEdgeBlend(second, QPointF(1915, 600));
    ASSERT_EQ(adding.count(), 2);
    EXPECT_FALSE(adding.at(1).at(0).toBool());
    EXPECT_FALSE(layerOf(second)->getAddEdgeBlendPanel()->isVisible());
    EXPECT_EQ(canvas.selectedProjectorWidgets(), std::vector<ProjectorWidget*>{second});

    addEdgeBlend(second, QPointF(960, 5));
    const auto& editors = layerOf(second)->getEdgeBlendGraphics();
    ASSERT_EQ(editors.size(), 2u);
    EXPECT_FALSE(editors[0]->isEdgeBlendSelected());
    EXPECT_TRUE(editors[1]->isEdgeBlendSelected());
    EXPECT_EQ(second->getSelectedEdgeBlend(), editors[1]);
    EXPECT_EQ(editors[1]->getEdgeBlend(), second->getSet()->getBlend()->getEdgeBlend(1));
    EXPECT_EQ(canvas.focusItem(), editors[1]);
    EXPECT_EQ(counts, (std::vector<std::pair<std::wstring, unsigned>>{{L"P2", 1}, {L"P2", 2}}));
    EXPECT_FALSE(first->hasEdgeBlend());
}

TEST_F(BlendLayerTest, RemovingTheSelectedEdgeBlendSelectsTheFirstLeftAndClearsTheUndoHistory) {
    ProjectorWidget* widget = addToDocument(L"P1");
    editManualBlends();
    addEdgeBlend(widget, QPointF(5, 600));
    addEdgeBlend(widget, QPointF(1915, 600));
    addEdgeBlend(widget, QPointF(960, 5));
    BlendLayer* layer = layerOf(widget);
    const std::vector<EdgeBlendGraphic*> editors = layer->getEdgeBlendGraphics();
    ASSERT_EQ(editors.size(), 3u);
    layer->selectEdgeBlend(editors[1]);
    undoStack.push(new QUndoCommand(QStringLiteral("an edit")));
    const auto& counts = countsOf(widget);

    widget->removeEdgeBlend();
    ASSERT_EQ(layer->getEdgeBlendGraphics(), (std::vector<EdgeBlendGraphic*>{editors[0], editors[2]}));
    EXPECT_TRUE(editors[0]->isEdgeBlendSelected());
    EXPECT_FALSE(editors[2]->isEdgeBlendSelected());
    EXPECT_EQ(widget->getSet()->getBlend()->getNumEdgeBlends(), 2);
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_EQ(counts, (std::vector<std::pair<std::wstring, unsigned>>{{L"P1", 2}}));

    widget->removeEdgeBlend();
    widget->removeEdgeBlend();
    EXPECT_FALSE(widget->hasEdgeBlend());
    EXPECT_EQ(widget->getSet()->getBlend()->getNumEdgeBlends(), 0);
    EXPECT_EQ(counts, (std::vector<std::pair<std::wstring, unsigned>>{{L"P1", 2}, {L"P1", 1}, {L"P1", 0}}));
    widget->removeEdgeBlend();  // none left: nothing happens
    EXPECT_EQ(counts.size(), 3u);
}

/// A render of `renderer` kept waiting for the blend lock: another thread holds `lock` until the
/// render is asked to stop (bounded, so that a fault fails the test instead of hanging it).
/// `began` tells whether the render started; `release` joins the holder, which the destructor
/// does too, so that no assertion ends the test while the holder runs.
class HeldRender {
public:
    HeldRender(CriticalSectionLock& lock, BlendRenderer* renderer) {
        m_holder = std::thread([this, &lock, renderer] {
            const std::lock_guard<CriticalSectionLock> held(lock);
            m_holding.set_value();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!renderer->isAborting() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        });
        m_holding.get_future().wait();
        QMetaObject::invokeMethod(renderer, "render", Qt::QueuedConnection);
        began = PlyraTest::waitUntil([renderer] { return renderer->isBusy(); }, "the render to begin");
    }
    ~HeldRender() { release(); }
    void release() {
        if (m_holder.joinable())
            m_holder.join();
    }

    bool began = false;

private:
    std::promise<void> m_holding;
    std::thread m_holder;
};

TEST_F(BlendLayerTest, RemovingAnEdgeBlendDuringARenderNeverShowsThePictureTheAbortCutShort) {
    ProjectorWidget* widget = addToDocument(L"P1");
    editManualBlends();
    addEdgeBlend(widget, QPointF(5, 600));
    addEdgeBlend(widget, QPointF(1915, 600));
    BlendLayer* layer = layerOf(widget);
    const int row = layer->getImageHeight() / 2;
    const int right = layer->getImageWidth() - 1;
    states()->start();
    ASSERT_TRUE(PlyraTest::waitUntil(
        [&] { return shownAlpha(layer, 0, row) == 255 && shownAlpha(layer, right, row) == 255; }, "both edges dark"));

    // Every picture received from here on is looked at once the layer has taken it.
    BlendRenderer* renderer = layer->getRenderer();
    std::vector<int> leftAlphas;
    QObject::connect(renderer, &BlendRenderer::imageDataReady, layer,
                     [&] { leftAlphas.push_back(shownAlpha(layer, 0, row)); });

    // A render waits for the blend lock, held until the removal asks the render to stop; the
    // render then ends at once with a transparent picture.
    HeldRender held(*configuration().getBlendLock(), renderer);
    if (held.began) {
        layer->selectEdgeBlend(layer->getEdgeBlendGraphics().at(1));
        layer->removeSelectedEdgeBlend();
    }
    held.release();
    ASSERT_TRUE(held.began);
    ASSERT_EQ(widget->getSet()->getBlend()->getNumEdgeBlends(), 1);

    ASSERT_TRUE(showsDarkEdge(layer, true)) << "the picture without the right edge blend";
    ASSERT_FALSE(leftAlphas.empty());
    for (std::size_t i = 0; i < leftAlphas.size(); ++i)
        EXPECT_EQ(leftAlphas[i], 255) << "picture " << i << ": the left edge is dark in every whole picture";
}

TEST_F(BlendLayerTest, ALeftPressOnTheLayerDeselectsThePointsButKeepsTheEdgeBlendSelected) {
    ProjectorWidget* first = addToDocument(L"P1");
    ProjectorWidget* second = addToDocument(L"P2");
    editManualBlends();
    addEdgeBlend(first, QPointF(5, 600));
    BlendLayer* layer = layerOf(first);
    EdgeBlendGraphic* editor = layer->getEdgeBlendGraphics().front();
    const Point<double, 2>* point = editor->getEdgeBlend()->getWhiteCtrlPts().front();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->mapFromScene(layer->mapToScene(QPointF((*point)[0], (*point)[1]))));
    ASSERT_EQ(layer->getSelectedPoints().size(), 1u);
    canvas.exclusivelySelect(second);

    // A press that reaches the layer itself, as where no editor lies over it.
    const auto press = [&](Qt::MouseButton button) {
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
        event.setButton(button);
        event.setButtons(button);
        event.setPos(QPointF(1500, 600));
        event.setScenePos(layer->mapToScene(QPointF(1500, 600)));
        canvas.sendEvent(layer, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(press(Qt::RightButton)) << "the right button goes on to the widget's menu";
    EXPECT_EQ(layer->getSelectedPoints().size(), 1u);
    EXPECT_TRUE(press(Qt::LeftButton));
    EXPECT_TRUE(layer->getSelectedPoints().empty());
    EXPECT_TRUE(editor->isEdgeBlendSelected());
    EXPECT_EQ(canvas.selectedProjectorWidgets(), std::vector<ProjectorWidget*>{first});
}

TEST_F(BlendLayerTest, OutsideManualBlendTheEditorsHideAndNoPointIsSelected) {
    ProjectorWidget* widget = addToDocument(L"P1");
    editManualBlends();
    addEdgeBlend(widget, QPointF(5, 600));
    BlendLayer* layer = layerOf(widget);
    EdgeBlendGraphic* editor = layer->getEdgeBlendGraphics().front();
    ASSERT_TRUE(editor->isVisible());

    // A click on the first white control point selects it.
    const Point<double, 2>* point = editor->getEdgeBlend()->getWhiteCtrlPts().front();
    const QPoint at = view->mapFromScene(editor->mapToScene(QPointF((*point)[0], (*point)[1])));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(layer->getSelectedPoints().size(), 1u);
    EXPECT_EQ(widget->getSelectedPoints().size(), 1u);

    configuration().setBlendMode(BlendModePlanar);
    widget->updateBlend();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(layer->getSelectedPoints().empty());
    EXPECT_TRUE(widget->getSelectedPoints().empty());
    EXPECT_FALSE(widget->isManualBlending());
    layer->focusEditor();
    EXPECT_EQ(canvas.focusItem(), widget);
}

// --- The canvas scene's edge-blend commands ---

struct DropOffCase {
    const char* name;
    BlendMode mode;
    ProjectorLayer enabled;
    bool bothSelected;
    bool opens;
};

TEST_F(BlendLayerTest, TheDropOffDialogOpensOnlyForOneSelectedWidgetInManualBlend) {
    const DropOffCase cases[] = {
        {"two selected", BlendModeManual, ProjectorLayer::Blend, true, false},
        {"warp enabled", BlendModeManual, ProjectorLayer::Warp, false, false},
        {"planar", BlendModePlanar, ProjectorLayer::Blend, false, false},
        {"one selected in manual blend", BlendModeManual, ProjectorLayer::Blend, false, true},
    };
    ProjectorWidget* first = addToDocument(L"P1");
    ProjectorWidget* second = addToDocument(L"P2");
    editManualBlends();
    addEdgeBlend(first, QPointF(5, 600));
    addEdgeBlend(first, QPointF(1915, 600));
    addEdgeBlend(second, QPointF(5, 600));
    layerOf(first)->selectEdgeBlend(layerOf(first)->getEdgeBlendGraphics()[0]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configuration().setBlendMode(c.mode);
        canvas.setEnabledLayer(c.enabled);
        first->setSelected(true);
        second->setSelected(c.bothSelected);
        canvas.launchDropOff();
        EXPECT_EQ(layerOf(second)->getDropOffDialog(), nullptr);
        DropOffDialog* dialog = layerOf(first)->getDropOffDialog();
        ASSERT_EQ(dialog != nullptr, c.opens);
        if (!dialog)
            continue;
        EXPECT_TRUE(dialog->isVisible());
        // The dialog's steps reach the selected edge blend only.
        auto* brighter = dialog->findChild<QAbstractButton*>(QStringLiteral("btnIncreaseBrightness"));
        ASSERT_NE(brighter, nullptr);
        QTest::mouseClick(brighter, Qt::LeftButton);
        const Blend* blend = first->getSet()->getBlend();
        EXPECT_GT(blend->getEdgeBlend(0)->getBrightness(), 1.0);
        EXPECT_EQ(blend->getEdgeBlend(1)->getBrightness(), 1.0);
        dialog->done(0);
    }
}

TEST_F(BlendLayerTest, RemoveEdgeBlendActsOnEverySelectedWidget) {
    ProjectorWidget* first = addToDocument(L"P1");
    ProjectorWidget* second = addToDocument(L"P2");
    editManualBlends();
    for (ProjectorWidget* widget : {first, second}) {
        addEdgeBlend(widget, QPointF(5, 600));
        addEdgeBlend(widget, QPointF(1915, 600));
    }
    canvas.exclusivelySelect(first);
    canvas.removeEdgeBlend();
    EXPECT_EQ(first->getSet()->getBlend()->getNumEdgeBlends(), 1);
    EXPECT_EQ(second->getSet()->getBlend()->getNumEdgeBlends(), 2);

    canvas.selectAllProjectors();
    canvas.removeEdgeBlend();
    EXPECT_FALSE(first->hasEdgeBlend());
    EXPECT_EQ(second->getSet()->getBlend()->getNumEdgeBlends(), 1);
}

struct ContainsCase {
    const char* name;
    std::vector<int> withEdgeBlends;
    std::vector<int> selected;
    bool contains;
};

TEST_F(BlendLayerTest, TheSelectionContainsEdgeBlendsWhenOneOfItsWidgetsHasOne) {
    const ContainsCase cases[] = {
        {"nothing selected", {0}, {}, false},
        {"selected without edge blends", {}, {0, 1}, false},
        {"one of two selected has one", {1}, {0, 1}, true},
        {"only an unselected one has one", {1}, {0}, false},
    };
    const std::vector<ProjectorWidget*> widgets = {addToDocument(L"P1"), addToDocument(L"P2")};
    editManualBlends();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (ProjectorWidget* widget : widgets)
            while (widget->hasEdgeBlend())
                widget->removeEdgeBlend();
        for (int index : c.withEdgeBlends)
            addEdgeBlend(widgets[index], QPointF(5, 600));
        canvas.exclusivelySelect(nullptr);
        for (int index : c.selected)
            widgets[index]->setSelected(true);
        EXPECT_EQ(canvas.doSelectedProjectorWidgetsContainEdgeBlends(), c.contains);
    }
}

TEST_F(BlendLayerTest, AFlipInManualBlendMirrorsTheEdgeBlendsAndUndoMirrorsThemBack) {
    ProjectorWidget* widget = addToDocument(L"P1");
    editManualBlends();
    addEdgeBlend(widget, QPointF(5, 600));
    const EdgeBlend* edgeBlend = widget->getSet()->getBlend()->getEdgeBlend(0);
    const auto blackXs = [&] {
        std::vector<double> xs;
        for (const Point<double, 2>* point : edgeBlend->getBlackCtrlPts())
            xs.push_back((*point)[0]);
        return xs;
    };
    const std::vector<double> before = blackXs();
    ASSERT_FALSE(before.empty());
    canvas.exclusivelySelect(widget);

    canvas.flipConfigurationHoriz();
    ASSERT_EQ(undoStack.count(), 1);
    EXPECT_EQ(undoStack.command(0)->text(), "Flip Configuration");
    const std::vector<double> flipped = blackXs();
    ASSERT_EQ(flipped.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_DOUBLE_EQ(flipped[i], 1920 - before[i]) << i;
    EXPECT_EQ(layerOf(widget)->getEdgeBlendGraphics().size(), 1u) << "the editor stays with its edge blend";

    undoStack.undo();
    EXPECT_EQ(blackXs(), before);
}

// --- Threads ---

TEST_F(BlendLayerTest, StressEdgeBlendChangesAndLayersGoingWhileRendersRun) {
    ProjectorWidget* widget = addToDocument(L"P1");
    addToDocument(L"P2");
    editManualBlends();
    states()->start();
    const QPointF edges[] = {{5, 600}, {1915, 600}, {960, 5}, {960, 1195}};
    for (int round = 0; round < 60; ++round) {
        addEdgeBlend(widget, edges[round % 4]);
        layerOf(widget)->flipConfiguration(round % 2 == 0, round % 3 == 0);
        if (round % 3 == 2)
            widget->removeEdgeBlend();
        QCoreApplication::processEvents();  // renders finish and are received meanwhile
    }
    EXPECT_EQ(widget->getSet()->getBlend()->getNumEdgeBlends(), 40);

    // A widget removed while its renderer waits inside a render: the removal waits for it.
    for (int round = 0; round < 5; ++round) {
        const std::wstring uid = L"Q" + std::to_wstring(round);
        ProjectorWidget* going = addToDocument(uid);
        addEdgeBlend(going, QPointF(5, 600));
        BlendRenderer* renderer = layerOf(going)->getRenderer();
        HeldRender held(*configuration().getBlendLock(), renderer);
        if (held.began)
            canvas.removeProjectorWidget(PlyraProjectorUID(uid));
        held.release();
        ASSERT_TRUE(held.began);
        ProjectorWidget* found = nullptr;
        EXPECT_FALSE(canvas.getProjectorWidgetByUID(found, PlyraProjectorUID(uid)));
    }
}

}  // namespace
