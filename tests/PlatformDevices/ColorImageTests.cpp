#include "Devices/ColorImages.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

void expectColour(const RGBValue& v, float r, float g, float b) {
    EXPECT_EQ(v.r, r);
    EXPECT_EQ(v.g, g);
    EXPECT_EQ(v.b, b);
}

}  // namespace

TEST(RasterRGBImage, ReadsInterleavedPixelsClampedToTheImage) {
    // 2 x 2: (0.1 0.2 0.3) (0.4 0.5 0.6)
    //        (0.7 0.8 0.9) (1.0 1.1 1.2)
    const RasterRGBImage image(
        2, 2, new float[12]{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f}, true);
    EXPECT_EQ(image.getHSize(), 2);
    EXPECT_EQ(image.getVSize(), 2);
    expectColour(image.getCenterValue(0, 0), 0.1f, 0.2f, 0.3f);
    expectColour(image.getCenterValue(1, 0), 0.4f, 0.5f, 0.6f);
    expectColour(image.getCenterValue(0, 1), 0.7f, 0.8f, 0.9f);
    expectColour(image.getCenterValue(5, 9), 1.0f, 1.1f, 1.2f);
    expectColour(image.getCenterValue(-3, 0), 0.1f, 0.2f, 0.3f);
}

TEST(RasterRGBImage, StartsBlackWithoutDataAndIgnoresWritesOutside) {
    RasterRGBImage image(3, 1, nullptr, false);
    image.setRedValue(2, 0, 0.5f);
    image.setGreenValue(2, 0, 0.25f);
    image.setBlueValue(2, 0, 1.0f);
    image.setRedValue(3, 0, 9.0f);
    image.setGreenValue(0, 1, 9.0f);
    image.setBlueValue(-1, 0, 9.0f);
    expectColour(image.getCenterValue(0, 0), 0.0f, 0.0f, 0.0f);
    expectColour(image.getCenterValue(1, 0), 0.0f, 0.0f, 0.0f);
    expectColour(image.getCenterValue(2, 0), 0.5f, 0.25f, 1.0f);
    const RasterRGBImage empty(-2, 4, nullptr, true);
    EXPECT_EQ(empty.getHSize(), 0);
    expectColour(empty.getCenterValue(0, 0), 0.0f, 0.0f, 0.0f);
}

TEST(RasterRGBImage, BorrowedValuesStayTheCallers) {
    std::vector<float> values(6, 0.0f);
    {
        RasterRGBImage image(2, 1, values.data(), false);
        image.setGreenValue(1, 0, 0.75f);
    }
    EXPECT_EQ(values[4], 0.75f) << "writes go to the caller's values, which outlive the image";
}

TEST(RasterRGBImage, RowsWrittenByManyThreadsReadBackWhole) {
    constexpr int kWidth = 256;
    constexpr int kHeight = 64;
    RasterRGBImage image(kWidth, kHeight, nullptr, true);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&image, t] {
            for (int y = t; y < kHeight; y += 4)
                for (int x = 0; x < kWidth; ++x) {
                    image.setRedValue(x, y, static_cast<float>(y));
                    image.setGreenValue(x, y, static_cast<float>(x));
                    image.setBlueValue(x, y, 1.0f);
                }
        });
    for (auto& w : writers)
        w.join();
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&image] {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const RGBValue v = image.getCenterValue(x, y);
                    if (v.r != static_cast<float>(y) || v.g != static_cast<float>(x) || v.b != 1.0f)
                        ADD_FAILURE() << x << "," << y;
                }
        });
    for (auto& r : readers)
        r.join();
}
