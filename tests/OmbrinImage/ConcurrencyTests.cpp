#include "Common/ParallelFor.h"
#include "DeviceManager/Ombrin/image/BlendImageKernels.h"
#include "DeviceManager/Ombrin/image/PixelAccessor.h"
#include "DeviceManager/Ombrin/image/PixelConversion.h"
#include "DeviceManager/Ombrin/image/image_t.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The image's thread rule: threads may write different pixels of one image at once, and read
// one image that nobody writes; the kernels split their rows across threads that way.
TEST(ImageThreads, RowsWrittenInParallelAndReadByManyKernelsAtOnce) {
    const int width = 331, height = 517;
    image_t image(GREY_FLOAT, width, height);
    const PixelAccessor<GREY_FLOAT> pixels(image);
    Common::parallelFor(0, height, [&](int y) {
        for (int x = 0; x < width; ++x)
            pixels(x, y) = float((x * 7 + y * 13) % 1000) / 800.0f - 0.1f;
    });

    // What every sample must become, worked out on this thread alone.
    std::vector<std::uint16_t> expectedHalf(std::size_t(width) * height);
    std::vector<std::uint16_t> expectedWhite(expectedHalf.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float v = float((x * 7 + y * 13) % 1000) / 800.0f - 0.1f;
            const float t = v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v);
            expectedHalf[std::size_t(y) * width + x] = floatToHalf(t);
            expectedWhite[std::size_t(y) * width + x] = std::uint16_t(32768.0f * t + 0.5f);
        }
    }

    const image_t& shared = image;
    std::vector<std::vector<std::uint16_t>> halves(4), whites(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round) {
                halves[std::size_t(i)] = toHalfFloat0To1Samples(shared);
                whites[std::size_t(i)] = toWhiteBlendSamples(shared);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(halves[std::size_t(i)], expectedHalf) << i;
        EXPECT_EQ(whites[std::size_t(i)], expectedWhite) << i;
    }
}

}  // namespace
