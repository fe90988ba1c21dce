#include "PlyraControl/blacklevel/BlackLevelBlender.h"

#include "DeviceManager/Ombrin/image/image_t.h"
#include "BlackLevelFixtures.h"
#include "LogCapture.h"
#include "PlanarWallMap.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace BlackLevelBlending;
using namespace PlyraControlTest;

namespace {

using Sample = BlackLevelBlender::LatticeSample;

double nearestDistance(const std::vector<PerimeterPoint>& points, const Point<double, 3>& s) {
    double best = std::numeric_limits<double>::max();
    for (const auto& p : points) {
        const double dx = p.screenPoint.x - s.x, dy = p.screenPoint.y - s.y, dz = p.screenPoint.z - s.z;
        best = std::min(best, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    return best;
}

double smoothStep(double d, double range) {
    if (d >= 0 && d < range) {
        const double t = d / range;
        return 3 * t * t - 2 * t * t * t;
    }
    return 1.0;
}

float lift(ComputingBlender& blender, double x, double y, int dmd = 0) {
    Point<double, 3> screen{0, 0, 0};
    return blender.calcSinglePointBlackLevels({x, y}, dmd, screen).red;
}

// Levels 0.1 each, half over each other, 50 percent: the shared pond points make the flat
// maximum 0.2.
struct BlackLevelPairFixture : ::testing::Test {
    BlackLevelPairFixture() : blender(halfOverlappingPair()) {
        EXPECT_TRUE(blender.updatePerDmdParams({{L"A", levelParams(0.1f)}, {L"B", levelParams(0.1f)}}));
        EXPECT_TRUE(blender.setPercentIncreaseOnMaxBlackLevel(50));
        EXPECT_NEAR(blender.maxFlatBlackLevel.red, 0.2f, 1e-6);
    }
    ComputingBlender blender;
};

TEST_F(BlackLevelPairFixture, WithoutSmoothingOnlyThePercentIncreaseLiftsAndOnlyWhereOthersCover) {
    ASSERT_TRUE(blender.setSmoothingDistance(0));
    // A alone at (5, 5): nothing to lift. Shared at (15, 5): target (0.5 / 0.2 + 1) * 0.2 =
    // 0.7 less the 0.2 present, shared by two.
    EXPECT_FLOAT_EQ(lift(blender, 5, 5), 0.0f);
    EXPECT_NEAR(lift(blender, 15, 5), 0.25f, 1e-6);
    EXPECT_NEAR(lift(blender, 5, 5, 1), 0.25f, 1e-6);  // the same screen point on B
    // Bucketed edges without smoothing: no falloff reaches anywhere.
    ASSERT_TRUE(blender.setBlackLevelMethod(BucketedEdges));
    EXPECT_FALSE(blender.edgeBuckets.empty());
    for (double x : {0.0, 5.0, 12.0, 15.0, 19.5})
        EXPECT_FLOAT_EQ(lift(blender, x, 5), 0.0f) << x;
    // Neither percent nor smoothing: no lift at all.
    ASSERT_TRUE(blender.setBlackLevelMethod(NearestEdges));
    ASSERT_TRUE(blender.setPercentIncreaseOnMaxBlackLevel(0));
    for (double x : {0.0, 5.0, 12.0, 15.0, 19.5})
        EXPECT_FLOAT_EQ(lift(blender, x, 5), 0.0f) << x;
}

TEST_F(BlackLevelPairFixture, NearAnotherDmdsPondTheLiftFallsOffWithDistance) {
    ASSERT_TRUE(blender.setSmoothingDistance(10));
    const auto& pondOfB = blender.dmdInfos[1].perimeters.pomPerimeter;
    ASSERT_FALSE(pondOfB.empty());
    // Falloff distance (0.1 / 0.2) * 10 = 5 from B's pond outline.
    float previous = 1.0f;
    int lifted = 0;
    for (double x : {7.5, 6.5, 5.5, 4.5, 3.5, 2.5, 1.5}) {
        SCOPED_TRACE(x);
        const double d = nearestDistance(pondOfB, {x, 5, 0});
        const double f = d < 5 ? 1 - smoothStep(d, 5) : 0.0;
        const float B = 0.1f + float(0.1 * f);
        const float T = (0.5f / 0.2f * float(f) + 1.0f) * B;
        const float got = lift(blender, x, 5);
        EXPECT_NEAR(got, std::max(0.0f, T - 0.1f), 1e-6);
        EXPECT_LE(got, previous);
        previous = got;
        lifted += got > 0.0f;
    }
    EXPECT_GE(lifted, 3);
    EXPECT_FLOAT_EQ(previous, 0.0f);  // more than five units away
}

TEST_F(BlackLevelPairFixture, BucketedEdgesShareTheBucketTargetBySmoothEdgeWeights) {
    ASSERT_TRUE(blender.setSmoothingDistance(10));
    ASSERT_TRUE(blender.setBlackLevelMethod(BucketedEdgesB));
    ASSERT_EQ(blender.edgeBuckets.size(), 1u);
    // Two units inside A's right edge, four from A's pond outline there, which B covers.
    const Point<double, 3> s{18, 5, 0};
    // The bucket's nearest point, and the two DMDs' image edges.
    double bucketDistance = std::numeric_limits<double>::max();
    for (const auto* list :
         {&blender.dmdInfos[0].perimeters.pomPerimeter, &blender.dmdInfos[1].perimeters.pomPerimeter})
        for (const auto& p : *list)
            if (!p.coverage.empty())
                bucketDistance = std::min(bucketDistance, nearestDistance({p}, s));
    const double f = bucketDistance < 10 ? 1 - smoothStep(bucketDistance, 10) : 0.0;  // D = (0.2 / 0.2) * 10
    const float V = float(f) * 0.2f;
    const float T = (0.5f / 0.2f + 1.0f) * V;
    const double wd = smoothStep(nearestDistance(blender.dmdInfos[0].perimeters.dmdBoundary, s), 10);
    const double wb = smoothStep(nearestDistance(blender.dmdInfos[1].perimeters.dmdBoundary, s), 10);
    const float expected = std::max(0.0f, float((T - 0.2f) * (wd / (wd + wb))));
    EXPECT_GT(expected, 0.0f);
    EXPECT_NEAR(lift(blender, 18, 5), expected, 1e-6);
}

TEST(BlackLevelComputation, NoBucketsGiveNoBucketedLiftAndAZeroGainNoLiftAtAll) {
    ComputingBlender single(BlackLevelMaps{
        {L"A", std::make_shared<PlanarWallMap>(L"A", 20, 10, 0.0, 0.0, 1.0, PondOfMirrors{2, 2, 2, 2})}});
    ASSERT_TRUE(single.updatePerDmdParams({{L"A", levelParams(0.1f)}}));
    ASSERT_TRUE(single.setPercentIncreaseOnMaxBlackLevel(80));
    ASSERT_TRUE(single.setSmoothingDistance(10));
    ASSERT_TRUE(single.setBlackLevelMethod(BucketedEdges));
    ASSERT_TRUE(single.edgeBuckets.empty());
    for (double x : {0.0, 3.0, 10.0, 19.0})
        EXPECT_FLOAT_EQ(lift(single, x, 4), 0.0f) << x;

    ComputingBlender pair(halfOverlappingPair());
    ASSERT_TRUE(pair.updatePerDmdParams({{L"A", levelParams(0.1f, 0, 0, 0, 0.0f)}, {L"B", levelParams(0.1f)}}));
    ASSERT_TRUE(pair.setPercentIncreaseOnMaxBlackLevel(50));
    for (BlackLevelMethod method : {BucketedEdges, NearestEdges})
        for (double x : {5.0, 12.0, 15.0}) {
            ASSERT_TRUE(pair.setBlackLevelMethod(method));
            EXPECT_FLOAT_EQ(lift(pair, x, 5), 0.0f) << x;
        }
    EXPECT_NEAR(lift(pair, 5, 5, 1), 0.5f, 1e-6);  // B lifts alone where A lies over it
}

// ---- the lattice ----------------------------------------------------------------------------

struct BlackLevelLatticeFixture : ::testing::Test {
    BlackLevelLatticeFixture() : blender(halfOverlappingPair(10, 6)), lattice(11 * 7) {
        EXPECT_TRUE(blender.updatePerDmdParams({{L"A", levelParams(0.1f)}, {L"B", levelParams(0.1f)}}));
        EXPECT_TRUE(blender.setPercentIncreaseOnMaxBlackLevel(50));
        EXPECT_TRUE(blender.setSmoothingDistance(4));
    }
    Sample& at(int x, int y) { return lattice[std::size_t(x + 11 * y)]; }
    void set(int x, int y, float v) {
        at(x, y).blackLevels = {v, v, v};
        at(x, y).state = Sample::Done;
    }
    float direct(double x, double y) { return lift(blender, x, y); }

    ComputingBlender blender;
    std::vector<Sample> lattice;
    Point<float, 3> out[16];
};

TEST_F(BlackLevelLatticeFixture, ARegionWithUncalculatedFarCornersIsSampledDirectly) {
    set(0, 0, 0.5f);
    blender.calculatePixelBlackLevelsForLatticeRegion(lattice, 0, 0, 10, 4, 4, 0, out);
    for (int y = 0; y <= 7 - 1; ++y)
        for (int x = 0; x <= 10; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool inRegion = x <= 4 && y <= 4 && !(x == 0 && y == 0);
            EXPECT_EQ(at(x, y).directSamples.load(), inRegion ? 1 : 0);
            if (inRegion) {
                EXPECT_FLOAT_EQ(at(x, y).blackLevels.red, direct(x, y));
            }
        }
    EXPECT_FLOAT_EQ(at(0, 0).blackLevels.red, 0.5f);  // a complete sample is not computed again
}

TEST_F(BlackLevelLatticeFixture, ASmoothRegionIsInterpolatedFromItsCorners) {
    // Equal corners of the 2 x 2 region at (8, 4): every pixel gets their value.
    for (auto [x, y] : {std::pair{8, 4}, {10, 4}, {8, 6}, {10, 6}})
        set(x, y, 0.3f);
    blender.calculatePixelBlackLevelsForLatticeRegion(lattice, 8, 4, 10, 2, 2, 0, out);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            EXPECT_FLOAT_EQ(out[j * 4 + i].x, 0.3f);
            EXPECT_EQ(at(8 + i, 4 + j).interpolatedPixels.load(), 1);
        }
    EXPECT_EQ(at(9, 5).state.load(), Sample::Uncalculated);
    EXPECT_EQ(at(9, 5).directSamples.load(), 0);

    // Distinct corners under a large threshold: bilinear at the pixel centres.
    blender.errorNeededToDirectPixelSample = 1e9;
    set(0, 0, 0.0f);
    set(4, 0, 0.4f);
    set(0, 4, 0.0f);
    set(4, 4, 0.4f);
    blender.calculatePixelBlackLevelsForLatticeRegion(lattice, 0, 0, 10, 4, 4, 0, out);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[j * 4 + i].x, 0.4f * (i + 0.5f) / 4.0f, 1e-6) << i << "," << j;
}

TEST_F(BlackLevelLatticeFixture, UnevenPixelsAreAveragedOrSuperSampled) {
    // Every region direct, every pixel averaged from its own four corners.
    blender.errorNeededToDirectPixelSample = 0;
    blender.errorNeededToSubPixelSample = 1e9;
    blender.calculatePixelBlackLevelsForLatticeRegion(lattice, 4, 0, 10, 4, 4, 0, out);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const int x = 4 + i, y = j;
            const float average =
                ((direct(x, y) + direct(x + 1, y)) + (direct(x, y + 1) + direct(x + 1, y + 1))) * 0.25f;
            EXPECT_NEAR(out[j * 4 + i].x, average, 1e-6) << x << "," << y;
            EXPECT_EQ(at(x, y).averagedPixels.load(), 1);
        }

    // A zero sub-pixel threshold super-samples: the corners and twelve inner quarter points.
    blender.errorNeededToSubPixelSample = 0;
    std::vector<Sample> fresh(11 * 7);
    blender.calculatePixelBlackLevelsForLatticeRegion(fresh, 4, 0, 10, 4, 4, 0, out);
    int varied = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const int x = 4 + i, y = j;
            // The pixel's corners stand in for the corners of its 4 x 4 sub-grid.
            float sum = ((direct(x, y) + direct(x + 1, y)) + (direct(x, y + 1) + direct(x + 1, y + 1)));
            for (auto [m, l] : {std::pair{1, 0},
                                {2, 0},
                                {0, 1},
                                {1, 1},
                                {2, 1},
                                {3, 1},
                                {0, 2},
                                {1, 2},
                                {2, 2},
                                {3, 2},
                                {1, 3},
                                {2, 3}})
                sum += direct(x + m / 4.0, y + l / 4.0);
            EXPECT_NEAR(out[j * 4 + i].x, sum * 0.0625f, 1e-5) << x << "," << y;
            EXPECT_EQ(fresh[std::size_t(x + 11 * y)].superSampledPixels.load(), 1);
            varied += direct(x, y) != direct(x + 1, y);
        }
    EXPECT_GT(varied, 0);  // the region is not flat, so the sampling shows
}

TEST(BlackLevelComputation, TheImageSamplesEveryFourthCornerFirstAndOnlyWhereNeededAfter) {
    const TempDir dir;
    const DiagnosticSettings settings(true, dir.path().string());
    ComputingBlender blender(
        BlackLevelMaps{{L"A", std::make_shared<PlanarWallMap>(L"A", 10, 6, 0.0, 0.0, 1.0, PondOfMirrors{2, 2, 2, 2})}});
    ASSERT_TRUE(blender.updatePerDmdParams({{L"A", levelParams(0.1f)}}));
    const image_t image = blender.calculateBruteForceImage(0);
    ASSERT_EQ(image.format(), RGB_FLOAT);
    ASSERT_EQ(image.width(), 10);
    ASSERT_EQ(image.height(), 6);
    for (int i = 0; i < 3 * 60; ++i)
        ASSERT_EQ(reinterpret_cast<const float*>(image.pixels())[i], 0.0f);  // one DMD alone lifts nothing

    // One pixel per lattice sample: blue direct samples, green interpolated or averaged pixels.
    const Bitmap types = readBitmap(dir / "BLB" / "A-sample-types.bmp");
    ASSERT_EQ(types.width, 11);
    ASSERT_EQ(types.height, 7);
    for (int y = 0; y <= 6; ++y)
        for (int x = 0; x <= 10; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool firstPass = x % 4 == 0 && y % 4 == 0;
            // The regions whose far corners lie on the uncalculated last column or row.
            const bool directRegion = (x >= 8 && y <= 4) || y >= 4;
            EXPECT_EQ(types.at(x, y)[2], firstPass || directRegion ? 128 : 0);
            EXPECT_EQ(types.at(x, y)[1], x < 10 && y < 6 ? 128 : 0);
            EXPECT_EQ(types.at(x, y)[0], 0);
        }
}

TEST(BlackLevelComputation, AZeroMaximumGivesAZeroImageWithOneWarning) {
    ComputingBlender blender(halfOverlappingPair());  // no levels given: every level 0
    ASSERT_EQ(blender.maxFlatBlackLevel.red, 0.0f);
    PlyraTest::LogCapture log("Plyra.PlyraControl.BlackLevelBlender");
    const image_t image = blender.calculateBruteForceImage(1);
    ASSERT_EQ(image.format(), RGB_FLOAT);
    ASSERT_EQ(image.width(), 20);
    for (int i = 0; i < 3 * 200; ++i)
        ASSERT_EQ(reinterpret_cast<const float*>(image.pixels())[i], 0.0f);
    int warnings = 0;
    for (const auto& m : log.messages())
        warnings += m == "maximum black level among projectors is zero, so no work needs to be done.";
    EXPECT_EQ(warnings, 1);
}

TEST(BlackLevelComputation, TheImagesOfAWallPairKeepEveryBit) {
    // Both edge methods on DMDs large enough for outlines of some hundred points and a lift
    // that falls off over many pixels, pinned as a checksum of the images' bits, so that a
    // change of the edge searches or of the sampling that moves any pixel by a bit shows.
    const BlackLevelBlending::PondOfMirrors pond{4, 4, 4, 4};
    const BlackLevelMaps maps{{L"A", std::make_shared<PlanarWallMap>(L"A", 160, 90, 0.0, 0.0, 1.0, pond)},
                              {L"B", std::make_shared<PlanarWallMap>(L"B", 160, 90, 80.0, 0.0, 1.0, pond)}};
    ComputingBlender blender(maps);
    ASSERT_TRUE(blender.updatePerDmdParams({{L"A", levelParams(0.1f)}, {L"B", levelParams(0.12f)}}));
    ASSERT_TRUE(blender.setPercentIncreaseOnMaxBlackLevel(20));
    ASSERT_TRUE(blender.setSmoothingDistance(12));
    const struct {
        BlackLevelMethod method;
        const wchar_t* id;
        std::uint64_t checksum;
    } cases[] = {{NearestEdges, L"A", 0x14436b2c8f49aab9ull},
                 {NearestEdges, L"B", 0xc74104b37cde7d0full},
                 {BucketedEdges, L"A", 0xb98b2bbe9ffd886full},
                 {BucketedEdges, L"B", 0x8d57b5b5b9980c3cull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.method));
        SCOPED_TRACE(c.id[0] == L'A' ? "A" : "B");
        ASSERT_TRUE(blender.setBlackLevelMethod(c.method));
        const image_t image = blender.calculateBlackLevelBlendColor(c.id);
        ASSERT_EQ(image.format(), RGB_FLOAT);
        ASSERT_EQ(image.width(), 160);
        ASSERT_EQ(image.height(), 90);
        std::uint64_t checksum = 1469598103934665603ull;  // FNV-1a over the floats' bits
        const float* pixels = reinterpret_cast<const float*>(image.pixels());
        for (int i = 0; i < 3 * 160 * 90; ++i) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, pixels + i, sizeof bits);
            checksum = (checksum ^ bits) * 1099511628211ull;
        }
        EXPECT_EQ(checksum, c.checksum);
    }
}

TEST_F(BlackLevelPairFixture, EveryImagePixelIsTheAverageOfItsCornersWhenEveryRegionIsSampled) {
    ASSERT_TRUE(blender.setSmoothingDistance(6));
    blender.errorNeededToDirectPixelSample = 0;
    blender.errorNeededToSubPixelSample = 1e9;
    const image_t image = blender.calculateBruteForceImage(0);
    int lifted = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            for (int c = 0; c < 3; ++c) {
                const float average = ((lift(blender, x, y) + lift(blender, x + 1, y)) +
                                       (lift(blender, x, y + 1) + lift(blender, x + 1, y + 1))) *
                                      0.25f;
                EXPECT_NEAR(channelOf(image, x, y, c), average, 1e-6) << x << "," << y;
            }
            lifted += channelOf(image, x, y, 0) > 0;
        }
    EXPECT_GT(lifted, 20);
}

// Neighbouring region rows share their border samples; several workers complete them at
// once. The image must not depend on the workers' timing, and no sample is computed twice.
TEST(BlackLevelComputationStress, SharedLatticeSamplesAreComputedOnceWhateverTheThreads) {
    const TempDir dir;
    auto settings = std::make_unique<DiagnosticSettings>(true, dir.path().string());
    ComputingBlender blender(halfOverlappingPair(96, 64));
    ASSERT_TRUE(blender.updatePerDmdParams({{L"A", levelParams(0.1f, 0.02f)}, {L"B", levelParams(0.12f)}}));
    ASSERT_TRUE(blender.setPercentIncreaseOnMaxBlackLevel(30));
    ASSERT_TRUE(blender.setSmoothingDistance(12));

    image_t serial;
    {
        const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        serial = blender.calculateBruteForceImage(0);
    }
    const std::size_t floats = 3 * 96 * 64;
    auto same = [&](const image_t& image) {
        return image.hasPixels() && std::equal(reinterpret_cast<const float*>(image.pixels()),
                                               reinterpret_cast<const float*>(image.pixels()) + floats,
                                               reinterpret_cast<const float*>(serial.pixels()));
    };
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(same(blender.calculateBruteForceImage(0))) << round;
        const Bitmap types = readBitmap(dir / "BLB" / "A-sample-types.bmp");
        ASSERT_EQ(types.width, 97);
        for (int y = 0; y < types.height; ++y)
            for (int x = 0; x < types.width; ++x)
                ASSERT_NE(types.at(x, y)[2], 255) << x << "," << y;  // never computed twice
    }
    // Two callers at once only read the blender.
    settings.reset();
    image_t first, second;
    std::thread other([&] { second = blender.calculateBlackLevelBlendColor(L"A"); });
    first = blender.calculateBlackLevelBlendColor(L"A");
    other.join();
    EXPECT_TRUE(same(first));
    EXPECT_TRUE(same(second));
}

// Where the width or height is not a multiple of the lattice step, the last column and row of
// corners are not among the first samples. A region that reaches them must not look smooth on
// some runs and not on others, depending on whether a neighbouring row of regions has already
// completed them: every run on many threads gives the one-thread image and sample types. The
// wide images split their rows of regions into several tasks, which share the corners and
// border samples where they meet.
struct UnevenLatticeCase {
    int width, height, dmd;
    double directThreshold;
};

TEST(BlackLevelComputationStress, UnevenSizesGiveTheOneThreadImageOnManyThreads) {
    const UnevenLatticeCase cases[] = {{61, 45, 1, 1e-5}, {62, 43, 0, 0.05},  {63, 41, 1, 0.05},
                                       {64, 42, 0, 0.05}, {301, 37, 0, 1e-5}, {300, 40, 1, 0.05}};
    for (const UnevenLatticeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", DMD " << c.dmd);
        const TempDir dir;
        const DiagnosticSettings settings(true, dir.path().string());
        ComputingBlender blender(halfOverlappingPair(c.width, c.height));
        ASSERT_TRUE(blender.updatePerDmdParams({{L"A", levelParams(0.1f, 0.02f)}, {L"B", levelParams(0.12f)}}));
        ASSERT_TRUE(blender.setPercentIncreaseOnMaxBlackLevel(30));
        ASSERT_TRUE(blender.setSmoothingDistance(12));
        blender.errorNeededToDirectPixelSample = c.directThreshold;
        const std::filesystem::path typesFile =
            dir / "BLB" / (c.dmd == 0 ? "A-sample-types.bmp" : "B-sample-types.bmp");

        image_t serial;
        {
            const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
            serial = blender.calculateBruteForceImage(c.dmd);
        }
        const Bitmap serialTypes = readBitmap(typesFile);
        ASSERT_EQ(serialTypes.width, c.width + 1);
        const std::size_t floats = 3 * std::size_t(c.width) * std::size_t(c.height);
        const float* expected = reinterpret_cast<const float*>(serial.pixels());

        const tbb::global_control many(tbb::global_control::max_allowed_parallelism, 8);
        int differentImages = 0, differentTypes = 0;
        for (int round = 0; round < 40; ++round) {
            const image_t image = blender.calculateBruteForceImage(c.dmd);
            ASSERT_TRUE(image.hasPixels());
            const float* got = reinterpret_cast<const float*>(image.pixels());
            differentImages += !std::equal(got, got + floats, expected);
            differentTypes += readBitmap(typesFile).rgb != serialTypes.rgb;
        }
        EXPECT_EQ(differentImages, 0);
        EXPECT_EQ(differentTypes, 0);
    }
}

}  // namespace
