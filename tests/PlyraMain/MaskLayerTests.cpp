#include "PlyraMain/canvas/BlendLayer.h"
#include "PlyraMain/canvas/MaskGraphic.h"
#include "PlyraMain/canvas/MaskLayer.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "Common/CriticalSectionLock.h"
#include "CanvasWorld.h"
#include "MaskTestSupport.h"
#include "Screenshot.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace MaskTesting;

const std::vector<int> kHidden{211, 154, 111, 255};
const std::vector<int> kVisible{211, 154, 111, 0};

std::vector<int> pixelOf(const MaskLayer& layer, int x, int y) {
    const std::uint8_t* p = layer.getPixels().data() + (std::size_t(y) * layer.getImageWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

/// Whether every pixel of the overlay has these bytes.
bool everyPixelIs(const MaskLayer& layer, const std::vector<int>& bytes) {
    const std::vector<std::uint8_t>& pixels = layer.getPixels();
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != bytes[i % 4])
            return false;
    return true;
}

/// Layers over masks of their own, outside any projector widget.
class MaskOverlayTest : public PlyraTest::CanvasWorld {};

struct SizeCase {
    int width, height, imageWidth, imageHeight;
};

}  // namespace

TEST_F(MaskOverlayTest, TheOverlayHasAFifthOfTheRasterEachWayAndAtLeastOnePixel) {
    const SizeCase cases[] = {{1920, 1080, 384, 216}, {1920, 1200, 384, 240}, {1024, 600, 204, 120},
                              {3, 1080, 1, 216},      {1920, 4, 384, 1},      {2, 2, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Mask mask(nullptr, Point<int, 2>(c.width, c.height), true, Mask::ProjectorMask);
        MaskLayer layer(view.get(), &mask, ProjectorLayer::Mask, nullptr);
        EXPECT_EQ(layer.getImageWidth(), c.imageWidth);
        EXPECT_EQ(layer.getImageHeight(), c.imageHeight);
        EXPECT_EQ(layer.getPixels().size(), std::size_t(c.imageWidth) * c.imageHeight * 4);
        EXPECT_EQ(layer.boundingRect(), QRectF(0, 0, c.width, c.height));
        // Empty: clear, and inverted all hidden.
        EXPECT_TRUE(everyPixelIs(layer, kVisible));
        mask.setInverted(true);
        layer.updateMask();
        EXPECT_TRUE(everyPixelIs(layer, kHidden));
        // An outline that is no longer the default one is rendered at the same size.
        mask.setInverted(false);
        *mask.getCtrlPts().at(0) = {c.width / 2.0, c.height / 2.0};
        layer.updateMask();
        EXPECT_FALSE(mask.isEmptyMask());
        EXPECT_EQ(layer.getPixels().size(), std::size_t(c.imageWidth) * c.imageHeight * 4);
    }
}

TEST_F(MaskOverlayTest, AnOutlineWhoseLeftSideMovedToX480HidesTheColumnsLeftOfIt) {
    Mask mask(nullptr, Point<int, 2>(1920, 1080), true, Mask::ProjectorMask);
    MaskLayer layer(view.get(), &mask, ProjectorLayer::Mask, nullptr);
    // Curve 3 (the left side: its corner at the bottom and its midpoint) and curve 0's corner.
    const std::vector<Point<double, 2>*> points = mask.getCtrlPts();
    *points.at(0) = {480, 0};
    *points.at(6) = {480, 1080};
    *points.at(7) = {480, 540};
    layer.updateMask();
    ASSERT_EQ(layer.getImageWidth(), 384);
    ASSERT_EQ(layer.getImageHeight(), 216);
    int wrong = 0;
    const std::uint8_t* pixels = layer.getPixels().data();
    for (int y = 0; y < 216; ++y)
        for (int x = 0; x < 384; ++x) {
            const std::uint8_t* p = pixels + (std::size_t(y) * 384 + x) * 4;
            const bool clear = p[0] == 211 && p[1] == 154 && p[2] == 111;
            if (x <= 94)
                wrong += !(clear && p[3] == 255);
            else if (x >= 97)
                wrong += !(clear && p[3] == 0);
        }
    EXPECT_EQ(wrong, 0);

    // Inverted, the same outline shows the other side.
    mask.setInverted(true);
    layer.updateMask();
    EXPECT_EQ(pixelOf(layer, 10, 100), kVisible);
    EXPECT_EQ(pixelOf(layer, 300, 100), kHidden);
}

TEST_F(MaskOverlayTest, ARasterOf1024IsSampledAtItsOwnStep) {
    Mask mask(nullptr, Point<int, 2>(1024, 600), true, Mask::ProjectorMask);
    MaskLayer layer(view.get(), &mask, ProjectorLayer::Mask, nullptr);
    // The right side moved to x = 1005: the rendered cells of 5 are visible up to 200 and hidden
    // from 201 on. Column 200 samples x = 200.5 * 1024 / 204 = 1006.4, in cell 201 (at a step of
    // 5 it would sample 1002.5, in cell 200).
    const std::vector<Point<double, 2>*> points = mask.getCtrlPts();
    *points.at(2) = {1005, 0};
    *points.at(3) = {1005, 300};
    *points.at(4) = {1005, 600};
    layer.updateMask();
    ASSERT_EQ(layer.getImageWidth(), 204);
    for (int y : {0, 60, 119}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(pixelOf(layer, 0, y), kVisible);
        EXPECT_EQ(pixelOf(layer, 199, y), kVisible);
        EXPECT_EQ(pixelOf(layer, 200, y), kHidden);
        EXPECT_EQ(pixelOf(layer, 203, y), kHidden);
    }
}

namespace {

class MaskLayerTest : public MaskWorld {
protected:
    /// The bytes (blue, green, red, alpha) of the widget's picture at a raster point.
    std::vector<int> shownAt(const QImage& image, QPointF p) const {
        const QPointF at = p - widget->boundingRect().topLeft();
        const std::uint8_t* pixel = image.constScanLine(int(at.y())) + int(at.x()) * 4;
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }
    BlendLayer* blendLayer() const { return dynamic_cast<BlendLayer*>(widget->getLayer(ProjectorLayer::Blend)); }
    PlyraControl::Set* set() const { return widget->getSet(); }
};

struct MaskOfLayer {
    ProjectorLayer key;
    Mask* (PlyraControl::Set::*mask)() const;
    void (ProjectorWidget::*update)();
};

const MaskOfLayer kMasks[] = {
    {ProjectorLayer::Mask, &PlyraControl::Set::getMask, &ProjectorWidget::updateMask},
    {ProjectorLayer::BlendMask, &PlyraControl::Set::getBlendMask, &ProjectorWidget::updateBlendMask},
    {ProjectorLayer::MapperMask, &PlyraControl::Set::getMapperMask, &ProjectorWidget::updateMapperMask},
    {ProjectorLayer::ScreenMask, &PlyraControl::Set::getScreenMask, &ProjectorWidget::updateScreenMask},
};

}  // namespace

TEST_F(MaskLayerTest, HiddenPlacesShowTheOverlayColourOverTheWhiteRaster) {
    const std::vector<Point<double, 2>*> p = points();
    *p.at(0) = {480, 0};
    *p.at(6) = {480, 1080};
    *p.at(7) = {480, 540};
    widget->updateMask();
    zoom(1.0, QPointF(960, 540));
    const QImage image = renderWidget(widget);
    EXPECT_EQ(shownAt(image, QPointF(100, 540)), kHidden);
    EXPECT_EQ(shownAt(image, QPointF(300, 300)), kHidden);
    EXPECT_EQ(shownAt(image, QPointF(1000, 540)), (std::vector<int>{255, 255, 255, 255}));
}

TEST_F(MaskLayerTest, AnOverlayThatHidesNothingPaintsNothingAndTheNextHiddenPlaceShows) {
    zoom(1.0, QPointF(960, 540));
    const std::vector<int> white{255, 255, 255, 255};
    for (const MaskOfLayer& m : kMasks) {
        SCOPED_TRACE(layerBits(m.key));
        MaskLayer* layer = layerOf(m.key);
        Mask* mask = (set()->*m.mask)();
        // Nothing hidden: the layer leaves every pixel under it as drawing its picture would.
        ASSERT_TRUE(mask->isEmptyMask());
        EXPECT_TRUE(layer->isOverlayTransparent());
        QImage drawn(64, 40, QImage::Format_ARGB32);
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                drawn.setPixel(x, y, qRgba(x * 4, y * 6, 255 - x * 2, 128 + x));
        QImage skipped = drawn;
        {
            QPainter painter(&drawn);
            painter.scale(64.0 / 1920.0, 40.0 / 1080.0);
            const QImage overlay(layer->getPixels().data(), layer->getImageWidth(), layer->getImageHeight(),
                                 layer->getImageWidth() * 4, QImage::Format_ARGB32);
            painter.drawImage(layer->boundingRect(), overlay);
        }
        {
            QPainter painter(&skipped);
            painter.scale(64.0 / 1920.0, 40.0 / 1080.0);
            layer->paint(&painter, nullptr, nullptr);
        }
        EXPECT_EQ(skipped, drawn);
        EXPECT_EQ(shownAt(renderWidget(widget), QPointF(100, 540)), white);

        // The left quarter hidden: the next paint shows it.
        const std::vector<Point<double, 2>*> p = mask->getCtrlPts();
        *p.at(0) = {480, 0};
        *p.at(6) = {480, 1080};
        *p.at(7) = {480, 540};
        (widget->*m.update)();
        EXPECT_FALSE(layer->isOverlayTransparent());
        QImage image = renderWidget(widget);
        EXPECT_EQ(shownAt(image, QPointF(100, 540)), kHidden);
        EXPECT_EQ(shownAt(image, QPointF(1000, 540)), white);

        // Back to the default outline: nothing hidden again, and nothing painted.
        mask->reset();
        (widget->*m.update)();
        EXPECT_TRUE(layer->isOverlayTransparent());
        EXPECT_EQ(shownAt(renderWidget(widget), QPointF(100, 540)), white);

        // Inverted, the empty mask hides the whole raster.
        mask->setInverted(true);
        (widget->*m.update)();
        EXPECT_FALSE(layer->isOverlayTransparent());
        image = renderWidget(widget);
        EXPECT_EQ(shownAt(image, QPointF(100, 540)), kHidden);
        EXPECT_EQ(shownAt(image, QPointF(1000, 540)), kHidden);
        mask->setInverted(false);
        (widget->*m.update)();
        EXPECT_EQ(shownAt(renderWidget(widget), QPointF(1000, 540)), white);
    }
}

TEST_F(MaskLayerTest, TheWidgetMakesItsFourMaskLayersFirstOverTheSetsMasks) {
    canvas.setEnabledLayer(ProjectorLayer::Identify);  // every edited layer at the same height
    const QList<QGraphicsItem*> stack = widget->childItems();
    int below = -1;
    for (const MaskOfLayer& m : kMasks) {
        SCOPED_TRACE(layerBits(m.key));
        MaskLayer* layer = layerOf(m.key);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getMask(), (set()->*m.mask)());
        EXPECT_EQ(layer->layerValue(), m.key);
        EXPECT_EQ(layer->parentItem(), widget);
        const int place = stack.indexOf(layer);
        EXPECT_GT(place, below);
        below = place;
    }
    EXPECT_LT(below, stack.indexOf(blendLayer()));

    // Every mask layer's edits reach the widget's undo signals.
    for (const MaskOfLayer& m : kMasks) {
        SCOPED_TRACE(layerBits(m.key));
        undoLog.clear();
        layerOf(m.key)->invertMask();
        EXPECT_EQ(undoLog, std::vector<QString>{"push Invert Mask"});
        EXPECT_TRUE((set()->*m.mask)()->getInverted());
    }
    EXPECT_TRUE(pushFailures.empty());
}

TEST_F(MaskLayerTest, EachUpdateSlotOfTheWidgetRefreshesItsOwnMaskLayer) {
    for (const MaskOfLayer& m : kMasks) {
        SCOPED_TRACE(layerBits(m.key));
        // The mask changed behind the editors' backs, as a paste changes it.
        Mask* mask = (set()->*m.mask)();
        const std::wstring uid = editorOf(m.key)->pointUIDs().at(1);
        *mask->getCtrlPts().at(1) = {700, 300};
        ASSERT_EQ(pixelOf(*layerOf(m.key), 140, 10), kVisible);
        (widget->*m.update)();
        EXPECT_EQ(q(editorOf(m.key)->getPointInformation(uid).position), QPointF(700, 300));
        EXPECT_EQ(editorOf(m.key)->pointUIDs().at(1), uid);
        EXPECT_EQ(pixelOf(*layerOf(m.key), 140, 10), kHidden);
        // The other layers were not asked.
        for (const MaskOfLayer& other : kMasks)
            if (other.key != m.key && (set()->*other.mask)()->isEmptyMask()) {
                EXPECT_EQ(pixelOf(*layerOf(other.key), 140, 10), kVisible);
            }
        mask->reset();
        (widget->*m.update)();
    }
}

TEST_F(MaskLayerTest, TheLayerHandsItsSlotsToItsEditor) {
    MaskLayer* layer = layerOf();
    EXPECT_TRUE(layer->canDeleteSelectedPoints());
    layer->setRightClickPositions(QPointF(1925, 300), QPointF(50, 50));
    layer->addPointAtRightClickMousePos();
    EXPECT_EQ(undoLog, std::vector<QString>{"push Add Control Point"});
    ASSERT_EQ(points().size(), 9u);
    EXPECT_EQ(point(3).x(), 1920);

    click(point(3));
    click(P7, Qt::ControlModifier);
    EXPECT_EQ(layer->getSelectedPoints(),
              (std::vector<Point<float, 2>>{{float(point(3).x()), float(point(3).y())}, {0.0f, 540.0f}}));
    EXPECT_EQ(widget->getSelectedPoints(), (std::vector<Point<int, 2>>{{1920, int(point(3).y())}, {0, 540}}));
    layer->deleteSelectedPoints();
    EXPECT_EQ(points().size(), 7u);
    EXPECT_EQ(undoLog.back(), QString("push Delete Control Points"));

    // The widget's reset goes to the enabled mask layer, never to the screen mask's.
    widget->applyResetToLayer();
    EXPECT_EQ(undoLog.back(), QString("end"));
    EXPECT_EQ(positions(), (std::vector<QPointF>{P0, P1, P2, P3, P4, P5, P6, P7}));
    canvas.setEnabledLayer(ProjectorLayer::ScreenMask);
    *points(ProjectorLayer::ScreenMask).at(1) = {700, 300};
    widget->updateScreenMask();
    undoLog.clear();
    widget->applyResetToLayer();
    EXPECT_TRUE(undoLog.empty());
    EXPECT_EQ(point(1, ProjectorLayer::ScreenMask), QPointF(700, 300));
    EXPECT_TRUE(pushFailures.empty());
}

TEST_F(MaskLayerTest, BlendMaskEditsAskTheBlendLayerForNewBlends) {
    widget->setLayerVisibility(ProjectorLayer::Blend, false);
    ASSERT_FALSE(blendLayer()->isLatentUpdatePending());
    const IProjectorGraphic::MoveSet right{{editorOf()->pointUIDs().at(1), {1, 0}}};
    editorOf()->moveControlPoints(right);
    EXPECT_FALSE(blendLayer()->isLatentUpdatePending());
    MaskGraphic* blendMask = editorOf(ProjectorLayer::BlendMask);
    blendMask->moveControlPoints({{blendMask->pointUIDs().at(1), {1, 0}}});
    EXPECT_TRUE(blendLayer()->isLatentUpdatePending());
}

TEST_F(MaskLayerTest, TheWidgetsFlipMirrorsEveryMaskAndItsOverlay) {
    for (const MaskOfLayer& m : kMasks) {
        *(set()->*m.mask)()->getCtrlPts().at(1) = {700, 300};
        (widget->*m.update)();
    }
    widget->flipConfiguration(true, false, false);
    for (const MaskOfLayer& m : kMasks) {
        SCOPED_TRACE(layerBits(m.key));
        EXPECT_EQ(point(1, m.key), QPointF(700, 780));
        EXPECT_EQ(point(0, m.key), QPointF(0, 1080));
        EXPECT_EQ(pixelOf(*layerOf(m.key), 140, 205), kHidden);
        EXPECT_EQ(pixelOf(*layerOf(m.key), 140, 10), kVisible);
    }
    widget->flipConfiguration(true, false, false);
    for (const MaskOfLayer& m : kMasks)
        EXPECT_EQ(point(1, m.key), QPointF(700, 300));
}

TEST_F(MaskLayerTest, TheContentBoundsFollowTheMaskAndNotTheOtherMasks) {
    MaskGraphic* editor = editorOf();
    editor->moveControlPoints({{editor->pointUIDs().at(0), {-100, -50}}});
    const QRectF grown = QRectF(0, 0, 1920, 1080).united(editor->calculatedBounds());
    EXPECT_TRUE(grown.contains(QPointF(-100, -50)));
    EXPECT_EQ(widget->getContentBounds(), grown);

    MaskGraphic* blendMask = editorOf(ProjectorLayer::BlendMask);
    blendMask->moveControlPoints({{blendMask->pointUIDs().at(0), {-300, -300}}});
    EXPECT_EQ(widget->getContentBounds(), grown);

    editor->moveControlPoints({{editor->pointUIDs().at(0), {100, 50}}});
    EXPECT_EQ(widget->getContentBounds(), QRectF(0, 0, 1920, 1080));
}

namespace {

// The widget's set joins a configuration, so that the editors' changes take its blend lock. The
// raster is small, so that the overlays made at every step stay cheap under the sanitizers.
class MaskEditStress : public MaskWorld {
protected:
    MaskEditStress() : MaskWorld(kWidth, kHeight) { set()->setInterSet(configuration.getInterSet()); }
    ~MaskEditStress() override { set()->setInterSet({}); }
    PlyraControl::Set* set() const { return widget->getSet(); }

    static constexpr int kWidth = 480;
    static constexpr int kHeight = 270;
    PlyraControl::Configuration configuration;
};

// Whether the copy's points are whole: finite and near the raster.
bool whole(const Mask& copy) {
    Mask& mask = const_cast<Mask&>(copy);
    for (const Point<double, 2>* p : mask.getCtrlPts())
        if (!(p->x >= -100 && p->x <= 580 && p->y >= -100 && p->y <= 370))
            return false;
    return std::isfinite(mask.eval(0, 0.5).x) && mask.getNumCurves() == 4;
}

}  // namespace

// The blend calculation copies the blend masks under the blend lock, the device proxies copy
// the masks under the set's lock, while the editors drag, add, delete, invert, undo and redo on
// the UI thread: every copy is whole.
TEST_F(MaskEditStress, CopiesUnderEitherLockAreWholeWhileTheEditorsEdit) {
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> bad{0};
    // The locks are no queue: each reader yields between its reads, so the UI thread gets its turn.
    std::thread blendReader([&] {
        while (!done.load()) {
            {
                const std::lock_guard<CriticalSectionLock> held(*configuration.getBlendLock());
                bad += !whole(Mask(*set()->getBlendMask()));
                ++reads;
            }
            std::this_thread::yield();
        }
    });
    std::thread setReader([&] {
        while (!done.load()) {
            {
                const std::lock_guard<CriticalSectionLock> held(set()->getLock());
                bad += !whole(Mask(*set()->getMask()));
                ++reads;
            }
            std::this_thread::yield();
        }
    });
    // The edits start once the readers have had a look, so that they overlap their reads.
    for (int spin = 0; reads.load() < 2 && spin < 100000000; ++spin)
        std::this_thread::yield();

    const QPointF top(kWidth / 2.0, 0);  // the top edge's midpoint
    const int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        for (ProjectorLayer edited : {ProjectorLayer::Mask, ProjectorLayer::BlendMask}) {
            canvas.setEnabledLayer(edited);
            drag(top, top + QPointF(round % 3 * 2, 40));
            click(QPointF(kWidth + 5, 75), Qt::AltModifier);
            click(point(3, edited));
            key(Qt::Key_Delete);
            layerOf(edited)->invertMask();
            EXPECT_EQ(points(edited).size(), 8u);
            undoStack.undo();  // the inversion
            undoStack.undo();  // the deletion
            EXPECT_EQ(points(edited).size(), 9u);
            undoStack.undo();  // the addition
            undoStack.redo();
            undoStack.undo();
            undoStack.undo();  // the drag
            EXPECT_EQ(point(1, edited), top);
            widget->flipConfiguration(true, true, false);
            widget->flipConfiguration(true, true, false);
            undoStack.clear();
        }
    }
    done = true;
    blendReader.join();
    setReader.join();

    EXPECT_GT(reads.load(), 2);
    EXPECT_EQ(bad.load(), 0);
    EXPECT_TRUE(pushFailures.empty());
    EXPECT_TRUE(maskOf()->isEmptyMask());
    EXPECT_TRUE(maskOf(ProjectorLayer::BlendMask)->isEmptyMask());
}

TEST_F(MaskLayerTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    // Six points: the top-left corner and the right side pulled in, two midpoints deleted.
    const std::vector<Point<double, 2>*> p = points();
    *p.at(0) = {260, 180};
    *p.at(1) = {960, 90};
    *p.at(2) = {1780, 60};
    *p.at(3) = {1700, 560};
    *p.at(6) = {140, 1000};
    widget->updateMask();
    editorOf()->deleteControlPoints({editorOf()->pointUIDs().at(5), editorOf()->pointUIDs().at(7)});
    ASSERT_EQ(points().size(), 6u);
    view->resize(1000, 720);
    widget->setSelected(true);
    zoom(0.45, QPointF(960, 540));
    // The right curve selected, with the focus.
    click(q(maskOf()->eval(1, 0.25)));
    ASSERT_EQ(editorOf()->selectedCurve(), 1);
    EXPECT_FALSE(PlyraTest::takeScreenshot(view.get(), folder, "MaskEditor", {}).isNull());
}
