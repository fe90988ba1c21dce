#include "PlyraControl/raster/BlendConstraintMap.h"
#include "PlyraControl/raster/RasterBlender3.h"
#include "PlyraControl/raster/RasterBlenderChannelToUVMap.h"

#include "FakeBlendOwner.h"
#include "RectangleBlender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

// The raster engine's results are read by the blend images of every projector from the bodies
// of parallel loops; the engine itself runs its tiles in parallel loops. Reads from many threads
// at once must give what one thread reads.
namespace {

using RasterTest::Rect;
using RasterTest::RectangleBlender;

constexpr int kThreads = 8;

// Runs read(i) for every i on kThreads threads at once, each thread over all of them, and
// compares every answer with the serial one.
void expectSameFromManyThreads(int count, const std::function<double(int)>& read) {
    std::vector<double> serial(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        serial[static_cast<std::size_t>(i)] = read(i);
    std::atomic<int> mismatches{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int k = 0; k < count; ++k) {
                const int i = (k + t * count / kThreads) % count;
                if (read(i) != serial[static_cast<std::size_t>(i)])
                    ++mismatches;
            }
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace

TEST(RasterConcurrency, TileBlenderRunsItsTilesInParallelAndAnswersManyReaders) {
    // Three regions with a stack of two; the averaging hook writes only the pixel it is given.
    RectangleBlender blender({{0, 0, 0.45, 1}, {0.35, 0, 0.75, 0.8}, {0.6, 0.2, 1, 1, 2}}, 1.5);
    std::atomic<long> hooked{0};
    blender.m_postAveraging = [&hooked](int, int, BlendPixel* averaged) {
        averaged->setvalue(0, averaged->getvalue(0) * 1.0);
        ++hooked;
    };
    blender.setBlendEdgeResampling(true);
    blender.blend(400, 400);
    ASSERT_GT(blender.getNumBlendPixelTiles(), 16);
    EXPECT_GT(hooked.load(), 0);

    const int width = blender.getHorizResolution();
    const int height = blender.getVertResolution();
    const int samples = 20000;
    expectSameFromManyThreads(samples, [&](int i) {
        const double x = (i * 7919 % (width * 10)) / 10.0;
        const double y = (i * 104729 % (height * 10)) / 10.0;
        return blender.getBlendXY(x, y, i % 3) + blender.getBlendUV(int(x), int(y), -1);
    });
    expectSameFromManyThreads(samples, [&](int i) {
        double weight = 0.0;
        bool valid = false;
        const bool found = blender.tryGetBlendUV(i % width, (i / width) % height, i % 3, &weight, &valid);
        return found ? weight + (valid ? 10.0 : 0.0) : -1.0;
    });
}

TEST(RasterConcurrency, ImagesOfTheConstraintBlenderOutliveItAndAnswerManyReaders) {
    ConstraintPolylineSet shapes;
    shapes.insert({{30, 30, 0.2}});
    shapes.insert({{0, 0, 1.0}, {120, 0, 1.0}, {120, 80, 1.0}, {0, 80, 1.0}, {0, 0, 1.0}});
    const BlendConstraintMap map(121, 81, shapes, true, 8.0);
    std::unique_ptr<GrayscaleImage> image;
    {
        Blending::RasterBlender3 blender(&map, 15, 0.00001);
        blender.blend(0, 0);
        image = blender.getImageAdapter();
    }
    expectSameFromManyThreads(121 * 81, [&](int i) { return image->getLatticeValue(i % 121 + 0.5f, i / 121 + 0.5f); });
}

TEST(RasterConcurrency, ChannelToUVMapAnswersManyReaders) {
    std::istringstream layout(BlendTest::kLayoutObj);
    const RasterBlenderChannelToUVMap map(layout, {100, 50}, 64);
    expectSameFromManyThreads(5000, [&](int i) {
        Point<double, 2> uv(0, 0);
        Point<double, 2> channel(0, 0);
        const double mapped = map.mapSourceToDestination({(i % 101) * 1.0, (i / 101 % 51) * 1.0}, uv);
        map.mapDestinationToSource({(i % 65) / 64.0, (i / 65 % 65) / 64.0}, channel);
        return mapped + uv.x + 3 * uv.y + 5 * channel.x + 7 * channel.y;
    });
}
