#include "PlyraMain/canvas/BlendRenderer.h"
#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/EventRecorderLib.h"
#include "PlyraControl/document/Set.h"
#include "Devices/Images.h"
#include "Common/CriticalSectionLock.h"
#include "Common/EventRecorder.h"
#include "CanvasWorld.h"
#include "WaitUntil.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct TintCase {
    float weight;
    int alpha;
};

TEST(BlendRendererTint, EveryWeightGivesTheTintWithTheAlphaOfTheLightTakenAway) {
    // 255 (1 - weight), rounded half up; weights outside 0..1 clamp to the ends.
    const TintCase cases[] = {{1.0f, 0}, {0.0f, 255}, {0.5f, 128}, {0.25f, 191}, {1.5f, 0}, {-0.5f, 255}, {0.998f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        std::uint8_t pixel[4] = {1, 2, 3, 4};
        BlendRenderer::tintPixel(c.weight, pixel);
        EXPECT_EQ(pixel[0], 211);  // blue
        EXPECT_EQ(pixel[1], 154);  // green
        EXPECT_EQ(pixel[2], 111);  // red
        EXPECT_EQ(pixel[3], c.alpha);
    }
}

/// A 40 x 20 projector of a manual-blend configuration with one edge blend along its left
/// edge, and a renderer of a 4 x 2 picture on a thread of its own.
class BlendRendererTest : public testing::Test, private PlyraTest::CanvasApplication {
protected:
    BlendRendererTest() {
        configuration.setBlendMode(BlendModeManual);
        auto owned = std::make_unique<PlyraControl::Set>(PlyraProjectorUID(L"R1"), Point<int, 2>(40, 20), L"R1",
                                                         Point<int, 2>(3, 3));
        set = owned.get();
        configuration.addSet(std::move(owned));
        set->getBlend()->addEdgeBlend(std::make_unique<EdgeBlend>(40, 20));
    }
    ~BlendRendererTest() override {
        thread.quit();
        thread.wait();
        renderer.reset();
    }

    /// A renderer on `on`, else on the fixture's thread, which starts once its renderer is made.
    void makeRenderer(int width, int height, std::shared_ptr<BlendStateManager> manager = nullptr,
                      QThread* on = nullptr) {
        buffer.assign(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 4, 0xAB);
        renderer = std::make_unique<BlendRenderer>(set->getBlend(), on ? on : &thread, std::move(manager),
                                                   buffer.empty() ? nullptr : buffer.data(), width, height);
        ready = std::make_unique<QSignalSpy>(renderer.get(), &BlendRenderer::imageDataReady);
        if (!on && !thread.isRunning())
            thread.start();
    }
    /// Asks for one render on the renderer's thread.
    void requestRender() { QMetaObject::invokeMethod(renderer.get(), "render", Qt::QueuedConnection); }
    std::vector<std::uint8_t> renderOnce() {
        const int before = ready->count();
        requestRender();
        EXPECT_TRUE(PlyraTest::waitUntil([&] { return ready->count() > before; }, "imageDataReady"));
        std::vector<std::uint8_t> image(buffer.size());
        renderer->copyRenderedImage(image.data());
        return image;
    }
    static int alphaAt(const std::vector<std::uint8_t>& image, int width, int x, int y) {
        return image[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
    }

    PlyraControl::Configuration configuration;
    PlyraControl::Set* set = nullptr;
    QThread thread;
    std::vector<std::uint8_t> buffer;
    std::unique_ptr<BlendRenderer> renderer;
    std::unique_ptr<QSignalSpy> ready;
};

TEST_F(BlendRendererTest, PaintsEachPixelWithTheBlendWeightAtItsCornerInTheBlend) {
    makeRenderer(4, 2);
    const std::vector<std::uint8_t> image = renderOnce();

    const std::unique_ptr<GrayscaleImage> weights = set->getBlend()->getBlendImageAdapter(true);
    ASSERT_NE(weights, nullptr);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const float v = weights->getValue(x * 10.0f, y * 10.0f);
            std::uint8_t expected[4];
            BlendRenderer::tintPixel(v, expected);
            const std::uint8_t* got = &image[(static_cast<std::size_t>(y) * 4 + x) * 4];
            EXPECT_EQ(std::vector<int>(got, got + 4), std::vector<int>(expected, expected + 4));
            EXPECT_EQ(got[0], 211);
            EXPECT_EQ(got[1], 154);
            EXPECT_EQ(got[2], 111);
        }
    // The left edge is dark, the right side keeps its light.
    EXPECT_EQ(alphaAt(image, 4, 0, 1), 255);
    EXPECT_EQ(alphaAt(image, 4, 3, 1), 0);
    EXPECT_FALSE(renderer->isBusy());
}

TEST_F(BlendRendererTest, ABlendOfTheConstantOneIsTransparentAndAPictureIsAnnouncedEachTime) {
    set->getBlend()->deleteEdgeBlend(set->getBlend()->getEdgeBlend(0));
    makeRenderer(4, 2);
    for (int round = 0; round < 2; ++round) {
        const std::vector<std::uint8_t> image = renderOnce();
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(image[i * 4 + 3], 0) << i;
    }
    EXPECT_EQ(ready->count(), 2);
}

TEST_F(BlendRendererTest, EachRenderAnnouncesItsEndOnceIdleAfterItsPicture) {
    // Connected before the render thread starts, whose start hands what is made here over to it.
    makeRenderer(4, 2, nullptr, &thread);
    std::mutex seenMutex;
    std::vector<std::string> seen;  // as each announcement is made, on the render thread
    const auto record = [&](const char* what) {
        const std::lock_guard<std::mutex> lock(seenMutex);
        seen.push_back(std::string(what) + (renderer->isBusy() ? ", busy" : ", idle"));
    };
    QObject::connect(
        renderer.get(), &BlendRenderer::imageDataReady, renderer.get(), [&] { record("picture"); },
        Qt::DirectConnection);
    QObject::connect(
        renderer.get(), &BlendRenderer::renderEnded, renderer.get(), [&] { record("end"); }, Qt::DirectConnection);
    thread.start();
    renderOnce();
    renderer->abortAndWait();
    renderOnce();  // cut short: its end is announced too
    const auto seenCount = [&] {
        const std::lock_guard<std::mutex> lock(seenMutex);
        return seen.size();
    };
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return seenCount() == 4; }, "both ends"));
    const std::lock_guard<std::mutex> lock(seenMutex);
    EXPECT_EQ(seen, (std::vector<std::string>{"picture, busy", "end, idle", "picture, busy", "end, idle"}));
}

TEST_F(BlendRendererTest, WithoutRoomForAPictureNothingRunsAndNothingIsAnnounced) {
    const int sizes[][2] = {{0, 2}, {4, 0}, {0, 0}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        makeRenderer(size[0], size[1], nullptr, QThread::currentThread());
        renderer->render();
        EXPECT_EQ(ready->count(), 0);
        EXPECT_FALSE(renderer->isBusy());
    }
}

TEST_F(BlendRendererTest, WhileAbortedEveryPictureIsTransparentUntilTheFlagIsCleared) {
    makeRenderer(4, 2);
    renderer->abortAndWait();  // no render runs: returns at once
    const std::vector<std::uint8_t> aborted = renderOnce();
    EXPECT_EQ(aborted, std::vector<std::uint8_t>(aborted.size(), 0));
    std::vector<std::uint8_t> shown(buffer.size(), 0x5C);
    EXPECT_FALSE(renderer->copyWholeRenderedImage(shown.data())) << "a picture cut short is not whole";
    EXPECT_EQ(shown, std::vector<std::uint8_t>(buffer.size(), 0x5C)) << "and is not copied";

    renderer->clearAbort();
    const std::vector<std::uint8_t> again = renderOnce();
    EXPECT_EQ(alphaAt(again, 4, 0, 1), 255);
    EXPECT_TRUE(renderer->copyWholeRenderedImage(shown.data()));
    EXPECT_EQ(shown, again);
}

TEST_F(BlendRendererTest, ARenderWaitsForTheBlendLockAndAbortAndWaitForTheRender) {
    makeRenderer(4, 2);
    std::unique_lock<CriticalSectionLock> held(*configuration.getBlendLock());
    requestRender();
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return renderer->isBusy(); }, "the render to begin"));
    EXPECT_EQ(ready->count(), 0) << "the blend is read only under the blend lock";

    held.unlock();
    renderer->abortAndWait();
    EXPECT_FALSE(renderer->isBusy()) << "abortAndWait returns once the render has ended";
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return ready->count() == 1; }, "imageDataReady"));
}

TEST_F(BlendRendererTest, TheManagersAnnouncementStartsARenderAndTheIntervalsAreRecorded) {
    EventRecorderLib::EventRecorder events;
    events.enabled = true;
    PlyraControl::initEventRecorderLib(&events);
    auto manager = std::make_shared<BlendStateManager>([this] { configuration.precalcFullResBlend(true); });
    makeRenderer(4, 2, manager);
    manager->start();
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return ready->count() == 1; }, "a render after the calculation"));
    manager->stop();
    PlyraControl::initEventRecorderLib(nullptr);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("events.txt"));
    events.dump(path.toStdWString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    ASSERT_GE(lines.size(), 8);
    // The frequency, the name table, a blank line, then begin (1) and end (2) in nesting order.
    EXPECT_EQ(lines[1], "1,0,renderBlendImage");
    EXPECT_EQ(lines[2], "2,0,getBlendImage");
    EXPECT_EQ(lines[3], "");
    EXPECT_TRUE(lines[4].startsWith("1,0,1,")) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].startsWith("2,0,1,")) << lines[5].toStdString();
    EXPECT_TRUE(lines[6].startsWith("2,0,2,")) << lines[6].toStdString();
    EXPECT_TRUE(lines[7].startsWith("1,0,2,")) << lines[7].toStdString();
}

}  // namespace
