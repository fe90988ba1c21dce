/*
 * Builds edge, group, mask, brightness and constraint sources from fixed inputs, reads them inside
 * Common::parallelFor, then repeats the reads on the calling thread and requires exactly equal
 * values. The image tests share one helper that samples a coarse grid, while the constraint test
 * runs the same two passes over its own queries. The random generators have constant seeds, so a
 * failing input can be produced again.
 */
#include "PlyraControl/raster/BlendConstraintMap.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/blend/MaskingImage.h"
#include "Devices/Images.h"

#include "Common/ParallelFor.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

// The blend calculation reads images, masks and constraint sets from the bodies of parallel
// loops: reading from many threads at once must give what one thread reads.
namespace {

// With a spacing of 8 the grid spans the 1920 by 1080 images used here; the last sample is at 239
// * 8 + 4 = 1916 across and 134 * 8 + 4 = 1076 down.
constexpr int kWidth = 240;
constexpr int kHeight = 135;

// Reads every pixel centre in parallel first (so that lazily made state is made under
// contention), then again on this thread, and compares.
void expectSameReadsFromManyThreads(const GrayscaleImage& image) {
    // Sized before the loop: each row writes its own slice, so the threads need no lock.
    std::vector<float> parallel(static_cast<std::size_t>(kWidth * kHeight));
    Common::parallelFor(0, kHeight, [&](int y) {
        for (int x = 0; x < kWidth; ++x)
            parallel[static_cast<std::size_t>(y * kWidth + x)] = image.getLatticeValue(x * 8.0f + 4, y * 8.0f + 4);
    });
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(parallel[static_cast<std::size_t>(y * kWidth + x)],
                      image.getLatticeValue(x * 8.0f + 4, y * 8.0f + 4))
                << x << "," << y;
}

}  // namespace

TEST(ConcurrentReads, EdgeAndGroupImages) {
    std::vector<GrayscaleImage*> images;
    EdgeBlend left(1920, 1080);
    EdgeBlend top(1920, 1080);
    top.setInitialCurves({960, 5}, {5, 5});
    top.setBrightness(1.7);
    images.push_back(left.createImage().release());
    images.push_back(top.createImage().release());
    GroupGrayscaleImage group(images, 1920, 1080);
    expectSameReadsFromManyThreads(*images[0]);
    expectSameReadsFromManyThreads(group);
}

TEST(ConcurrentReads, MaskingImages) {
    Mask mask(nullptr, {1920, 1080}, true, Mask::BlendMask);
    mask.getCtrlPts()[1]->y = 300;
    mask.getCtrlPts()[5]->x = 800;
    auto image = mask.getGrayscaleImage();
    // Stops on a null result as well as on another image type, before the dereference below.
    ASSERT_TRUE(dynamic_cast<MaskingImage*>(image.get()));
    expectSameReadsFromManyThreads(*image);
}

TEST(ConcurrentReads, BrightnessUniformityImagesSolveOnce) {
    BrightnessUniformity map(Point<int, 2>{1920, 1080});
    std::mt19937 random(7);
    std::uniform_real_distribution<float> intensity(0.3f, 1.2f);
    // Keeps the position and UID of points 0 to 24 and draws just a new intensity.
    for (int i = 0; i < 25; ++i)
        map.addIsolatedPoint(map.getBUPoint(i)->position, intensity(random), map.getBUPointUID(i));
    auto image = map.getImage();
    expectSameReadsFromManyThreads(*image);
}

TEST(ConcurrentReads, ConstraintQueries) {
    std::vector<ConstraintPoint> points;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(0, 500);
    for (int i = 0; i < 3000; ++i)
        points.push_back({coordinate(random), coordinate(random), double(i)});
    BlendConstraintMap map(500, 500, points, false, 0);
    std::vector<double> parallel(500);
    Common::parallelFor(0, 500, [&](int i) {
        // The row varies from 250 to 256 with i % 7, so neighbouring queries differ in both
        // coordinates.
        parallel[static_cast<std::size_t>(i)] = map.getNearestConstraintValue({double(i), 250.0 + i % 7}, 40);
    });
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(parallel[static_cast<std::size_t>(i)], map.getNearestConstraintValue({double(i), 250.0 + i % 7}, 40));
}
