/*
 * Checks the renderer that turns a blend's weights into a tinted picture, four bytes a pixel in
 * the order blue, green, red, alpha. The first group drives a small renderer, mostly on a thread
 * of its own, through announcements, abort, the blend lock and the start by a state manager. The
 * second group holds its bytes against a plain reference that computes each pixel by itself, first
 * for single weights and then for whole pictures of example documents. The reference reads the
 * same blend as the renderer, so a difference points to the drawing and not to the blend.
 */
#include "PlyraMain/canvas/BlendRenderer.h"
#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/EventRecorderLib.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "Devices/Images.h"
#include "Common/CriticalSectionLock.h"
#include "Common/EventRecorder.h"
#include "Common/Utf.h"
#include "CanvasWorld.h"
#include "WaitUntil.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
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
        // Starts with bytes that differ from the expected colour, so that a colour byte left
        // unwritten shows.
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
    // The configuration takes ownership of the set. `set` is a plain pointer into it, valid as
    // long as the configuration keeps the set.
    BlendRendererTest() {
        configuration.setBlendMode(BlendModeManual);
        auto owned = std::make_unique<PlyraControl::Set>(PlyraProjectorUID(L"R1"), Point<int, 2>(40, 20), L"R1",
                                                         Point<int, 2>(3, 3));
        set = owned.get();
        configuration.addSet(std::move(owned));
        set->getBlend()->addEdgeBlend(std::make_unique<EdgeBlend>(40, 20));
    }
    // The thread must have ended before the renderer is destroyed here, or a queued render could
    // still be running on it. If the thread was never started, both calls return at once.
    ~BlendRendererTest() override {
        thread.quit();
        thread.wait();
        renderer.reset();
    }

    /// A renderer on `on`, else on the fixture's thread, which starts once its renderer is made.
    void makeRenderer(int width, int height, std::shared_ptr<BlendStateManager> manager = nullptr,
                      QThread* on = nullptr) {
        // Negative sizes count as 0. A size without area leaves the buffer empty, and the renderer
        // is then given a null pointer. The fill 0xAB differs from the zeros of a transparent
        // picture.
        buffer.assign(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 4, 0xAB);
        renderer = std::make_unique<BlendRenderer>(set->getBlend(), on ? on : &thread, std::move(manager),
                                                   buffer.empty() ? nullptr : buffer.data(), width, height);
        ready = std::make_unique<QSignalSpy>(renderer.get(), &BlendRenderer::imageDataReady);
        if (!on && !thread.isRunning())
            thread.start();
    }
    /// Asks for one render on the renderer's thread.
    void requestRender() { QMetaObject::invokeMethod(renderer.get(), "render", Qt::QueuedConnection); }
    // Compares with the count from before the request, so it can be called repeatedly. It takes
    // the picture with copyRenderedImage, which also hands over one that was cut short; the abort
    // test depends on that. A timeout is recorded as a failure, but the copy is still made.
    std::vector<std::uint8_t> renderOnce() {
        const int before = ready->count();
        requestRender();
        EXPECT_TRUE(PlyraTest::waitUntil([&] { return ready->count() > before; }, "imageDataReady"));
        std::vector<std::uint8_t> image(buffer.size());
        renderer->copyRenderedImage(image.data());
        return image;
    }
    // Alpha is the fourth byte of a pixel. For width 4, pixel 3,1 is at (1 * 4 + 3) * 4 + 3 = 31,
    // the last byte of the 4 x 2 picture.
    static int alphaAt(const std::vector<std::uint8_t>& image, int width, int x, int y) {
        return image[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
    }

    PlyraControl::Configuration configuration;
    // Owned by `configuration`.
    PlyraControl::Set* set = nullptr;
    // Declared before the renderer, so it outlives it; the destructor stops it first all the same.
    QThread thread;
    std::vector<std::uint8_t> buffer;
    std::unique_ptr<BlendRenderer> renderer;
    std::unique_ptr<QSignalSpy> ready;
};

// The 40 x 20 blend drawn at 4 x 2 steps by 10 both ways, so pixel 3,1 takes the weight at 30,10,
// its upper left corner and not its middle.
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
    // Weight 1 keeps all the light and takes nothing away, hence alpha 0.
    EXPECT_EQ(alphaAt(image, 4, 3, 1), 0);
    EXPECT_FALSE(renderer->isBusy());
}

TEST_F(BlendRendererTest, ABlendOfTheConstantOneIsTransparentAndAPictureIsAnnouncedEachTime) {
    // This is the fixture's only edge blend; without it the weight is 1 everywhere and each alpha
    // is 0.
    set->getBlend()->deleteEdgeBlend(set->getBlend()->getEdgeBlend(0));
    makeRenderer(4, 2);
    for (int round = 0; round < 2; ++round) {
        const std::vector<std::uint8_t> image = renderOnce();
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(image[i * 4 + 3], 0) << i;
    }
    // The second picture equals the first and is announced all the same.
    EXPECT_EQ(ready->count(), 2);
}

TEST_F(BlendRendererTest, EachRenderAnnouncesItsEndOnceIdleAfterItsPicture) {
    // Connected before the render thread starts, whose start hands what is made here over to it.
    makeRenderer(4, 2, nullptr, &thread);
    // The announcements are recorded on the render thread while the test's thread polls the list.
    std::mutex seenMutex;
    std::vector<std::string> seen;  // as each announcement is made, on the render thread
    const auto record = [&](const char* what) {
        const std::lock_guard<std::mutex> lock(seenMutex);
        seen.push_back(std::string(what) + (renderer->isBusy() ? ", busy" : ", idle"));
    };
    // A direct connection runs the recorder inside the emission, so isBusy is read at that very
    // moment. A queued one would read it later, when the state may have moved on.
    QObject::connect(
        renderer.get(), &BlendRenderer::imageDataReady, renderer.get(), [&] { record("picture"); },
        Qt::DirectConnection);
    QObject::connect(
        renderer.get(), &BlendRenderer::renderEnded, renderer.get(), [&] { record("end"); }, Qt::DirectConnection);
    thread.start();
    renderOnce();
    // The abort flag stays set after this returns, so the render that follows is cut short.
    renderer->abortAndWait();
    renderOnce();  // cut short: its end is announced too
    const auto seenCount = [&] {
        const std::lock_guard<std::mutex> lock(seenMutex);
        return seen.size();
    };
    // renderOnce returns on the picture, which comes before the end, so the second end may still
    // be on its way.
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return seenCount() == 4; }, "both ends"));
    // Taken only after the wait, because seenCount locks the same mutex, which is not recursive.
    const std::lock_guard<std::mutex> lock(seenMutex);
    EXPECT_EQ(seen, (std::vector<std::string>{"picture, busy", "end, idle", "picture, busy", "end, idle"}));
}

TEST_F(BlendRendererTest, WithoutRoomForAPictureNothingRunsAndNothingIsAnnounced) {
    const int sizes[][2] = {{0, 2}, {4, 0}, {0, 0}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        // The renderer belongs to the test's own thread and render is called directly. It has
        // returned before the checks, so a count of 0 is final and needs no wait.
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
    // 0x5C stands for what the receiver showed before; a refused copy has to leave it as it was.
    std::vector<std::uint8_t> shown(buffer.size(), 0x5C);
    EXPECT_FALSE(renderer->copyWholeRenderedImage(shown.data())) << "a picture cut short is not whole";
    EXPECT_EQ(shown, std::vector<std::uint8_t>(buffer.size(), 0x5C)) << "and is not copied";

    // Starts as true, so the false below can only come from the call.
    bool changed = true;
    EXPECT_FALSE(renderer->copyWholeRenderedImage(shown.data(), changed));
    EXPECT_FALSE(changed) << "nothing copied";

    // The abort flag does not clear itself when a render ends; without this call the next picture
    // would be transparent as well.
    renderer->clearAbort();
    const std::vector<std::uint8_t> again = renderOnce();
    EXPECT_EQ(alphaAt(again, 4, 0, 1), 255);
    EXPECT_TRUE(renderer->copyWholeRenderedImage(shown.data()));
    EXPECT_EQ(shown, again);

    // Copied again into what it was copied to: the same bytes. Into a picture that differs in
    // its last byte alone: new bytes, and copied whole.
    EXPECT_TRUE(renderer->copyWholeRenderedImage(shown.data(), changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(shown, again);
    // Flips one bit in the alpha of the last pixel, the smallest difference there can be and the
    // last one a comparison from the front would reach.
    shown.back() ^= 1;
    EXPECT_TRUE(renderer->copyWholeRenderedImage(shown.data(), changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(shown, again);
}

TEST_F(BlendRendererTest, ARenderWaitsForTheBlendLockAndAbortAndWaitForTheRender) {
    makeRenderer(4, 2);
    // Taken before the render is requested, so the render is bound to meet a held lock: it becomes
    // busy but cannot read the blend.
    std::unique_lock<CriticalSectionLock> held(*configuration.getBlendLock());
    requestRender();
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return renderer->isBusy(); }, "the render to begin"));
    EXPECT_EQ(ready->count(), 0) << "the blend is read only under the blend lock";

    // Has to come before abortAndWait: the render needs this lock to end, and waiting for it with
    // the lock held would never return.
    held.unlock();
    renderer->abortAndWait();
    EXPECT_FALSE(renderer->isBusy()) << "abortAndWait returns once the render has ended";
    // Whether the abort comes in time to cut the render short or not, it announces exactly one
    // picture.
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return ready->count() == 1; }, "imageDataReady"));
}

TEST_F(BlendRendererTest, TheManagersAnnouncementStartsARenderAndTheIntervalsAreRecorded) {
    EventRecorderLib::EventRecorder events;
    events.enabled = true;
    PlyraControl::initEventRecorderLib(&events);
    // The manager begins with one calculation when started, and its announcement is what makes the
    // renderer draw; the test itself requests no render. The manager is shared between the test
    // and the renderer.
    auto manager = std::make_shared<BlendStateManager>([this] { configuration.precalcFullResBlend(true); });
    makeRenderer(4, 2, manager);
    manager->start();
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return ready->count() == 1; }, "a render after the calculation"));
    manager->stop();
    // The recorder is a local of this test, so the library must let go of its address before the
    // test returns.
    PlyraControl::initEventRecorderLib(nullptr);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("events.txt"));
    events.dump(path.toStdWString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // The checks below index up to lines[7], so a shorter dump has to stop the test here.
    ASSERT_GE(lines.size(), 8);
    // The frequency, the name table, a blank line, then begin (1) and end (2) in nesting order.
    EXPECT_EQ(lines[1], "1,0,renderBlendImage");
    EXPECT_EQ(lines[2], "2,0,getBlendImage");
    EXPECT_EQ(lines[3], "");
    // The render's interval encloses the reading of the blend: begin 1, begin 2, end 2, end 1.
    EXPECT_TRUE(lines[4].startsWith("1,0,1,")) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].startsWith("2,0,1,")) << lines[5].toStdString();
    EXPECT_TRUE(lines[6].startsWith("2,0,2,")) << lines[6].toStdString();
    EXPECT_TRUE(lines[7].startsWith("1,0,2,")) << lines[7].toStdString();
}

// The renderer before it read rows and kept its tint in runs: one getValue and three pow a
// pixel. Its pictures are the ones the renderer has to give, byte for byte.
namespace PixelByPixel {

// Red, green and blue as linear light. Encoded and scaled they give the bytes 111, 154 and 211.
constexpr float kTintLinear[3] = {0.159f, 0.323f, 0.651f};

// The sRGB encoding, straight near black and a power curve above. Negative input takes the
// straight branch, so pow never gets a negative base, which would give no number.
float encodeSrgb(float c) {
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// Clamps before the cast, since converting a float outside the byte's range is undefined. Adding
// 0.5 rounds half up: 0.5 gives 127.5 + 0.5 = 128.
std::uint8_t toByte(float value) {
    if (value <= 0.0f)
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

// Blends the tint with itself, so for weights in 0..1 the colour stays the tint and only alpha
// moves. For huge weights 1 - weight loses the 1 and the two products cancel, so the colour drifts
// off the tint. The renderer has to give those bytes too, which is why the sum is not simplified
// here.
void tintPixel(float weight, std::uint8_t* pixel) {
    const float keep = 1.0f - weight;
    float colour[3];
    for (int c = 0; c < 3; ++c)
        colour[c] = encodeSrgb(keep * kTintLinear[c] + weight * kTintLinear[c]);
    // colour is ordered red, green, blue, the pixel blue first.
    pixel[0] = toByte(colour[2]);
    pixel[1] = toByte(colour[1]);
    pixel[2] = toByte(colour[0]);
    pixel[3] = toByte(keep * 1.0f + weight * 0.0f);
}

// Reads the weight at each pixel's upper left corner: a blend 40 wide drawn 16 wide steps by 2.5,
// so x 3 reads 7.5. A blend that gives no image makes a fully transparent picture, all zeros.
std::vector<std::uint8_t> picture(const Blend& blend, int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    const std::unique_ptr<GrayscaleImage> image = blend.getBlendImageAdapter(true);
    if (!image)
        return pixels;
    const Point<int, 2> resolution = blend.getResolution();
    const double sx = static_cast<double>(resolution[0]) / width;
    const double sy = static_cast<double>(resolution[1]) / height;
    for (int y = 0; y < height; ++y) {
        // The product is formed in double and only then narrowed to float. Another order of
        // rounding could read a neighbouring position and change a byte.
        const float yf = static_cast<float>(static_cast<float>(y) * sy);
        for (int x = 0; x < width; ++x) {
            const float xf = static_cast<float>(static_cast<float>(x) * sx);
            tintPixel(image->getValue(xf, yf), &pixels[(static_cast<std::size_t>(y) * width + x) * 4]);
        }
    }
    return pixels;
}

}  // namespace PixelByPixel

// As ints the bytes compare as a whole and print as numbers in the failure messages, not as
// characters.
std::vector<int> bytesOf(const std::uint8_t* pixel) {
    return std::vector<int>(pixel, pixel + 4);
}

TEST(BlendRendererTint, EveryWeightGivesThePixelByPixelBytes) {
    std::vector<float> weights;
    // A spread over every float of 0..1, every float near 0, 0.5 and 1, and weights far outside,
    // where the blended colour leaves the tint's neighbourhood (numbers only: a weight that is
    // none has no defined byte).
    for (std::uint32_t bits = 0; bits <= 0x3F800000u; bits += 4099u) {
        float w = 0.0f;
        // memcpy reads the bits as a float without breaking the aliasing rules.
        std::memcpy(&w, &bits, sizeof w);
        weights.push_back(w);
    }
    for (const float centre : {0.0f, 0.5f, 1.0f}) {
        float below = centre;
        float above = centre;
        for (int i = 0; i < 3000; ++i) {
            // nextafter moves to the adjacent float, so these are 3000 neighbours on each side.
            // Below 0 and above 1 they also test the clamping.
            below = std::nextafter(below, -10.0f);
            above = std::nextafter(above, 10.0f);
            weights.push_back(below);
            weights.push_back(above);
        }
    }
    // Goes through the magnitudes by a constant factor, in three forms: far above, far below and
    // just over 1. The bound keeps the last product within the range of a float.
    for (float magnitude = 1e-38f; magnitude < 1e38f; magnitude *= 1.37f) {
        weights.push_back(magnitude);
        weights.push_back(-magnitude);
        weights.push_back(1.0f + magnitude);
    }
    weights.push_back(std::numeric_limits<float>::max());
    weights.push_back(-std::numeric_limits<float>::max());
    weights.push_back(std::numeric_limits<float>::denorm_min());
    weights.push_back(-0.0f);
    int differing = 0;
    int outsideTheTint = 0;
    for (const float w : weights) {
        std::uint8_t expected[4];
        std::uint8_t got[4];
        PixelByPixel::tintPixel(w, expected);
        BlendRenderer::tintPixel(w, got);
        // Adds 1 when any of the expected colour bytes is not the tint's.
        outsideTheTint += expected[0] != BlendRenderer::kTintBlue || expected[1] != BlendRenderer::kTintGreen ||
                          expected[2] != BlendRenderer::kTintRed;
        // Each differing weight is counted, but only the first five are described, to keep the log
        // readable.
        if (bytesOf(got) != bytesOf(expected) && ++differing <= 5)
            ADD_FAILURE() << "weight " << w << ": " << testing::PrintToString(bytesOf(got)) << " where "
                          << testing::PrintToString(bytesOf(expected)) << " was";
    }
    EXPECT_EQ(differing, 0);
    // Without such weights a renderer that wrote the tint as a constant would pass unnoticed.
    EXPECT_GT(outsideTheTint, 10) << "the weights reach colours other than the tint";
}

/// Renders on the test's thread and answers the picture, as the layer would receive it.
std::vector<std::uint8_t> renderedPicture(Blend* blend, int width, int height) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(width) * height * 4, 0xAB);
    BlendRenderer renderer(blend, QThread::currentThread(), nullptr, buffer.data(), width, height);
    renderer.render();
    std::vector<std::uint8_t> picture(buffer.size(), 0xCD);
    EXPECT_TRUE(renderer.copyWholeRenderedImage(picture.data()));
    return picture;
}

/// Counts the pixels of `got` that differ from `expected`, naming the first few.
int differingPixels(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& expected, int width) {
    EXPECT_EQ(got.size(), expected.size());
    int differing = 0;
    for (std::size_t i = 0; i + 3 < std::min(got.size(), expected.size()); i += 4) {
        if (std::memcmp(&got[i], &expected[i], 4) == 0)
            continue;
        if (++differing <= 5)
            ADD_FAILURE() << "pixel " << (i / 4) % width << "," << (i / 4) / width << ": "
                          << testing::PrintToString(bytesOf(&got[i])) << " where "
                          << testing::PrintToString(bytesOf(&expected[i])) << " was";
    }
    return differing;
}

class BlendRendererPictures : public testing::Test, private PlyraTest::CanvasApplication {
protected:
    // `name` is a file in the examples directory that the build defines.
    static std::unique_ptr<PlyraManager> load(const char* name) {
        return PlyraManager::load(Common::utf8ToWide(std::string(PLYRA_EXAMPLES_DIR "/") + name), 0);
    }
    /// Every set's picture at the layer's size and at sizes whose steps through the blend are no
    /// whole numbers, one of them with rows longer than a run of the row reads.
    static void expectPixelByPixelPictures(PlyraControl::Configuration& configuration) {
        int pictures = 0;
        int tinted = 0;
        for (const auto& entry : configuration.getSets()) {
            Blend* blend = entry.second->getBlend();
            const Point<int, 2> resolution = blend->getResolution();
            // 613 is the size with the long rows; 1 x 1 reads nothing but the blend's corner at
            // 0,0.
            const int sizes[][2] = {{resolution[0] / 10, resolution[1] / 10}, {37, 23}, {613, 7}, {1, 1}};
            for (const auto& size : sizes) {
                SCOPED_TRACE(testing::Message()
                             << Common::wideToUtf8(entry.second->getName()) << ", " << size[0] << " x " << size[1]);
                const std::vector<std::uint8_t> expected = PixelByPixel::picture(*blend, size[0], size[1]);
                EXPECT_EQ(differingPixels(renderedPicture(blend, size[0], size[1]), expected, size[0]), 0);
                ++pictures;
                // Starts at 3 and steps by 4, so it visits the alpha bytes only and counts the
                // pixels that lose light.
                for (std::size_t i = 3; i < expected.size(); i += 4)
                    tinted += expected[i] != 0;
            }
        }
        // These two guard against an empty success: a configuration without sets, or pictures that
        // are transparent throughout, would match without testing anything.
        EXPECT_GT(pictures, 0);
        EXPECT_GT(tinted, 0) << "the blends take light somewhere";
    }
};

TEST_F(BlendRendererPictures, TheStagesPicturesAreThePixelByPixelOnes) {
    const std::unique_ptr<PlyraManager> stage = load("three-projector-stage.plyrax");
    ASSERT_TRUE(stage);
    PlyraControl::Configuration& configuration = *stage->getConfiguration();
    ASSERT_EQ(configuration.getBlendMode(), BlendModeManual);
    ASSERT_EQ(configuration.getSets().size(), 3u);
    expectPixelByPixelPictures(configuration);

    // Edge blends of other drop-offs, one of them bent: the band's values in between 0 and 1.
    for (const auto& entry : configuration.getSets()) {
        // The blends are changed in place, and the second comparison computes its expected
        // pictures anew from them. Edge blend 0 gets brightness 0.6 and sharpness 1.3, edge blend
        // 1 gets 0.9 and 2.3.
        Blend* blend = entry.second->getBlend();
        for (int i = 0; i < blend->getNumEdgeBlends(); ++i) {
            EdgeBlend* edgeBlend = blend->getEdgeBlend(i);
            edgeBlend->setBrightness(0.6 + 0.3 * i);
            edgeBlend->setSharpness(1.3 + i);
        }
    }
    EdgeBlend* bent = configuration.getSets().begin()->second->getBlend()->getEdgeBlend(0);
    bent->addPoint(Point<double, 2>(1300, 300), 1, 0.25);
    expectPixelByPixelPictures(configuration);
}

TEST_F(BlendRendererPictures, TheWallsCalculatedPicturesAreThePixelByPixelOnes) {
    const std::unique_ptr<PlyraManager> wall = load("two-projector-wall.plyrax");
    ASSERT_TRUE(wall);
    PlyraControl::Configuration& configuration = *wall->getConfiguration();
    // This configuration's blend is calculated, not drawn by hand, so the calculation has to
    // succeed before there are pictures to compare.
    ASSERT_TRUE(configuration.precalcFullResBlend(true));
    expectPixelByPixelPictures(configuration);
}

}  // namespace
