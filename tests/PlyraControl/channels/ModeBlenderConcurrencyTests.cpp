/*
 * Checks that blender coverage queries and blend images give the same answers under parallel use
 * as on a single thread. Each test builds three overlapping sets, masks one of them, and blends
 * before it asks anything. Coverage is first collected serially per canvas pixel and then asked
 * again inside a parallel loop, while image reads go through a shared helper that counts
 * mismatches across many threads. Queries are pure functions of an index, which picks both the
 * region or image and the position, so a differing answer can be counted.
 */
#include "PlyraControl/channels/ChannelBlender.h"
#include "PlyraControl/channels/PlanarBlender.h"
#include "PlyraControl/warp/ILatticeBatch.h"
#include "Common/ParallelFor.h"

#include "ModeBlenderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// The engine asks the mode blenders' coverage queries from the bodies of its parallel loops, and
// the blend images are read by many threads at once. Both must give what one thread gets.
namespace {

using ModeBlenderTest::frustumAt;
using ModeBlenderTest::mismatchesFromManyThreads;

// Compares the answers of a parallel loop over every canvas pixel with the serial answers.
template <typename Query>
int parallelMismatches(int pixels, const Query& query) {
    // Filled completely before the parallel loop starts, so the threads only read it. Answers are
    // stored as char, so a query has to return a value that fits one.
    std::vector<char> serial(static_cast<std::size_t>(pixels));
    for (int i = 0; i < pixels; ++i)
        serial[static_cast<std::size_t>(i)] = query(i);
    // Atomic because several loop bodies may increment it at once.
    std::atomic<int> mismatches{0};
    Common::parallelForRanges(0, pixels, 64, [&](const Common::IndexRange& range) {
        for (int i = range.begin(); i < range.end(); ++i)
            if (query(i) != serial[static_cast<std::size_t>(i)])
                ++mismatches;
    });
    return mismatches.load();
}

}  // namespace

TEST(ModeBlenderConcurrency, PlanarCoverageAndImagesUnderTheParallelLoops) {
    PlyraControl::Configuration configuration;
    configuration.setBlendEdgeResampling(true);  // the images then ask the coverage too
    // The cells start 0.85 * w apart, so the last one ends at 1.7 * w + w = 2.7 * w = 1. The
    // starts are 0, about 0.315 and about 0.630.
    const double w = 1.0 / 2.7;                  // three cells overlapping by 15 % of a cell
    for (int i = 0; i < 3; ++i)
        ModeBlenderTest::addPlanarSet(configuration, L"P" + std::to_wstring(i),
                                      {i * 0.85 * w, 0.0, i * 0.85 * w + w, 1.0}, {960, 540});
    ModeBlenderTest::setMaskColumns(*configuration.getSet(PlyraProjectorUID(L"P1"))->getBlendMask(), 0.0, 900.0);
    PlanarBlender blender(&configuration);
    ASSERT_GT(blender.getNumBlendPixelTiles(), 1);  // the tiles are set up in a parallel loop
    blender.blend(600, 600);
    ASSERT_GT(blender.getNumBlendPixelTiles(), 16);

    // Read after blend(), so that the pixel indices match the canvas being queried.
    const int width = blender.getHorizResolution();
    const int pixels = width * blender.getVertResolution();
    EXPECT_EQ(parallelMismatches(pixels,
                                 [&](int i) {
                                     // Packs both answers into one char: the shift binds tighter
                                     // than the OR, so coverage is bit 0 and undershoot is bit 1,
                                     // and 3 means both. Pixel 7 asks region 1.
                                     return char(blender.isInRegion(i, i % 3) | blender.isInUndershootRegion(i, i % 3)
                                                                                    << 1);
                                 }),
              0);

    std::vector<std::unique_ptr<GrayscaleImage>> images;
    for (int r = 0; r < 3; ++r)
        images.push_back(blender.getImageAdapter(PlyraProjectorUID(L"P" + std::to_wstring(r)), 960, 540));
    EXPECT_EQ(mismatchesFromManyThreads(12000,
                                        [&](int i) {
                                            // The multipliers scatter neighbouring indices over
                                            // the image in steps of a tenth: index 1 reads (791.9,
                                            // 212.9) from image 1. With indices below 12000 the
                                            // products stay under about 1.26 billion, which fits a
                                            // 32-bit int.
                                            return images[std::size_t(i % 3)]->getLatticeValue(
                                                float(i * 7919 % 9600) / 10.0f, float(i * 104729 % 5400) / 10.0f);
                                        }),
              0);
}

TEST(ModeBlenderConcurrency, PlanarBlendImagesReadARowAtATimeFromManyThreads) {
    // Without edge resampling the rows share their canvas cells; with it every position reads
    // the other regions too.
    for (const bool resampling : {false, true}) {
        SCOPED_TRACE(resampling ? "edge resampling" : "no edge resampling");
        // Built anew in each pass, so no state carries over between the two resampling settings.
        PlyraControl::Configuration configuration;
        configuration.setBlendEdgeResampling(resampling);
        const double w = 1.0 / 2.7;
        for (int i = 0; i < 3; ++i)
            ModeBlenderTest::addPlanarSet(configuration, L"P" + std::to_wstring(i),
                                          {i * 0.85 * w, 0.0, i * 0.85 * w + w, 1.0}, {240, 135});
        ModeBlenderTest::setMaskColumns(*configuration.getSet(PlyraProjectorUID(L"P1"))->getBlendMask(), 0.0, 225.0);
        configuration.setBlendMode(BlendModePlanar);
        ASSERT_TRUE(configuration.precalcFullResBlend(true));
        // The images the sets answer: each seen through its warp and its cached field.
        std::vector<std::unique_ptr<GrayscaleImage>> images;
        for (const auto& entry : configuration.getSets())
            images.push_back(entry.second->getBlend()->getBlendImageAdapter(true));
        // rowSum indexes images up to 2, so the count must hold before it runs.
        ASSERT_EQ(images.size(), 3u);
        const int rows = 135;
        // One index names both image and row: 300 gives image 2, row 30, read at y = 30.5.
        const auto rowSum = [&](int i) {
            // Local to the call, so concurrent calls never share a buffer.
            float values[240];
            PlyraControl::readLatticeRow(*images[std::size_t(i / rows)], 0.5f, float(i % rows) + 0.5f, 240, values);
            double sum = 0.0;
            for (float value : values)
                sum += value;
            return sum;
        };
        // Visits 11 of the 405 rows, at least three in each image.
        for (int i = 0; i < 3 * rows; i += 37) {
            double one = 0.0;
            for (int x = 0; x < 240; ++x)
                one += images[std::size_t(i / rows)]->getLatticeValue(float(x) + 0.5f, float(i % rows) + 0.5f);
            // Exact equality is possible because both sums add the floats to a double in the same
            // x order.
            ASSERT_EQ(rowSum(i), one) << "row " << i;
        }
        EXPECT_EQ(mismatchesFromManyThreads(3 * rows, rowSum), 0);
    }
}

TEST(ModeBlenderConcurrency, SphericalCoverageAndImagesUnderTheParallelLoops) {
    PlyraControl::Configuration configuration;
    configuration.setBlendEdgeResampling(true);
    for (int i = 0; i < 3; ++i)
        ModeBlenderTest::addSphericalSet(configuration, L"S" + std::to_wstring(i),
                                         frustumAt(-50.0 + 50.0 * i, 0, 60, 40, {320, 200}), {320, 200});
    ModeBlenderTest::setMaskColumns(*configuration.getSet(PlyraProjectorUID(L"S2"))->getBlendMask(), 20.0, 320.0);
    ChannelBlender blender(&configuration);
    // Many tiles: the averaging and its seam exchange run in parallel loops.
    blender.blend(200, 200);
    ASSERT_GT(blender.getNumBlendPixelTiles(), 16);
    ASSERT_GT(blender.getNumBlendedBlendPixels(), 0);

    const int width = blender.getHorizResolution();
    const int pixels = width * blender.getVertResolution();
    EXPECT_EQ(parallelMismatches(pixels, [&](int i) { return char(blender.isInRegion(i, i % 3)); }), 0);
    EXPECT_EQ(parallelMismatches(pixels,
                                 [&](int i) {
                                     // The integer i / width is the row, and the casts keep the
                                     // divisions fractional. At width 400, pixel 1000 becomes
                                     // (0.5, 0.005). Dividing y by the width too relies on a
                                     // square canvas.
                                     return char(blender.isInRegion(double(i % width) / width,
                                                                    double(i / width) / width, (i + 1) % 3));
                                 }),
              0);

    std::vector<std::unique_ptr<GrayscaleImage>> images;
    for (int r = 0; r < 3; ++r)
        images.push_back(blender.getImageAdapter(r, 320, 200));
    EXPECT_EQ(mismatchesFromManyThreads(12000,
                                        [&](int i) {
                                            // Positions stay within 0 to 319.9 and 0 to 199.9,
                                            // inside the 320 by 200 image.
                                            return images[std::size_t(i % 3)]->getLatticeValue(
                                                float(i * 7919 % 3200) / 10.0f, float(i * 104729 % 2000) / 10.0f);
                                        }),
              0);
}
