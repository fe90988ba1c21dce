#include "PlyraControl/raster/BlendMemoryCalculator.h"
#include "PlyraControl/raster/BlendPixel.h"
#include "PlyraControl/raster/BlendPixelTile.h"

#include "RectangleBlender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using RasterTest::Rect;
using RasterTest::RectangleBlender;

namespace {

std::unique_ptr<BlendPixel> pixelOf(std::initializer_list<double> weights) {
    auto pixel = std::make_unique<BlendPixel>(static_cast<int>(weights.size()));
    int i = 0;
    for (double w : weights)
        pixel->setvalue(i++, w);
    return pixel;
}

}  // namespace

TEST(BlendPixel, WeightsOutsideTheChannelsReadZeroAndAreNotStored) {
    BlendPixel none;
    EXPECT_EQ(none.getNumChannels(), 0);
    EXPECT_EQ(none.getvalue(0), 0.0);
    EXPECT_TRUE(none.bIsBlack());
    none.setvalue(0, 1.0);
    EXPECT_EQ(none.sum(), 0.0);

    BlendPixel pixel(3);
    pixel.setvalue(1, 0.25);
    pixel.setvalue(3, 9.0);
    pixel.setvalue(-1, 9.0);
    EXPECT_EQ(pixel.getvalue(-1), 0.0);
    EXPECT_EQ(pixel.getvalue(3), 0.0);
    EXPECT_EQ(pixel.sum(), 0.25);
    EXPECT_FALSE(pixel.bIsBlack());

    // A negative count or the present one keeps the weights; any other count replaces them.
    pixel.InitNumChannels(-2);
    pixel.InitNumChannels(3);
    EXPECT_EQ(pixel.getvalue(1), 0.25);
    pixel.InitNumChannels(2);
    EXPECT_EQ(pixel.getNumChannels(), 2);
    EXPECT_EQ(pixel.getSmoothSum(), 0.0);
}

TEST(BlendPixel, KeepsEveryWeightWhateverTheChannelCountBecomes) {
    // Counts that move the weights between the pixel itself and the heap, both ways.
    const int counts[] = {3, 6, 2, 7, 8, 4, 1, 5, 0, 9};
    BlendPixel pixel(4);
    BlendPixel other;
    for (int count : counts) {
        SCOPED_TRACE(count);
        pixel.InitNumChannels(count);
        ASSERT_EQ(pixel.getNumChannels(), count);
        for (int c = 0; c < count; ++c)
            EXPECT_EQ(pixel.getvalue(c), 0.0) << "channel " << c;
        for (int c = 0; c < count; ++c)
            pixel.setvalue(c, 1.0 + c);
        EXPECT_EQ(pixel.sum(), count * (count + 1) / 2.0);
        EXPECT_EQ(pixel.numChannelsInUse(), count);
        other.copy(&pixel);
        ASSERT_EQ(other.getNumChannels(), count);
        for (int c = 0; c < count; ++c)
            EXPECT_EQ(other.getvalue(c), 1.0 + c) << "channel " << c;
        EXPECT_EQ(other.difference(&pixel), 0.0);
    }
}

TEST(BlendPixel, NormalisesAndTellsBlendsFromStacks) {
    auto blended = pixelOf({1.0, 1.0, 0.0});
    blended->calculateIsStackedOnly();
    blended->normalize();
    EXPECT_EQ(blended->getvalue(0), 0.5);
    EXPECT_EQ(blended->getvalue(1), 0.5);
    EXPECT_EQ(blended->numChannelsInUse(), 2);
    EXPECT_TRUE(blended->bInBlend());

    // Two projectors of one stack: 1/2 + 1/2 is within 1.01.
    auto stacked = pixelOf({0.5, 0.5});
    stacked->calculateIsStackedOnly();
    EXPECT_TRUE(stacked->isStackedOnly());
    EXPECT_FALSE(stacked->bInBlend());
    stacked->setvalue(0, 3.0);
    stacked->calculateIsStackedOnly();
    EXPECT_TRUE(stacked->isStackedOnly()) << "the mark is never cleared";

    auto single = pixelOf({0.0, 0.7});
    single->calculateIsStackedOnly();
    EXPECT_FALSE(single->isStackedOnly());
    EXPECT_FALSE(single->bInBlend());

    auto black = pixelOf({0.0, 0.0});
    black->normalize();
    EXPECT_EQ(black->getvalue(0), 0.0);
    EXPECT_TRUE(black->bIsBlack());
}

TEST(BlendPixel, SmoothsWithTheEaseInOutCurve) {
    auto pixel = pixelOf({0.25, 0.75});
    EXPECT_EQ(pixel->getsmooth(0), 0.0) << "no smooth sum yet";
    pixel->calculateSmoothSum(1);
    // s(0.25) = 0.125 and s(0.75) = 0.875, summing to 1.
    EXPECT_DOUBLE_EQ(pixel->getSmoothSum(), 1.0);
    EXPECT_DOUBLE_EQ(pixel->getsmooth(0), 0.125);
    EXPECT_DOUBLE_EQ(pixel->getsmooth(1), 0.875);
    EXPECT_EQ(pixel->getsmooth(2), 0.0);

    // The factor scales the weights first: s(2 x 0.25) = 0.5, s(2 x 0.75) = 2 x 1.5 x 0.5 - 1 = 0.5.
    pixel->calculateSmoothSum(2);
    EXPECT_EQ(pixel->getSmoothFactor(), 2);
    EXPECT_DOUBLE_EQ(pixel->getsmooth(0), 0.5);
    EXPECT_DOUBLE_EQ(pixel->getsmooth(1), 0.5);
}

TEST(BlendPixel, AddsCopiesAndComparesAcrossChannelCounts) {
    auto halves = pixelOf({0.5, 0.5});
    auto one = pixelOf({1.0});
    EXPECT_DOUBLE_EQ(halves->difference(one.get()), 1.0);
    EXPECT_DOUBLE_EQ(one->difference(halves.get()), 0.5) << "only the own channels count";

    halves->addin(one.get());
    halves->addin(nullptr);
    EXPECT_EQ(halves->getvalue(0), 1.5);
    EXPECT_EQ(halves->getvalue(1), 0.5);

    auto stacked = pixelOf({0.5, 0.5, 0.0});
    stacked->calculateIsStackedOnly();
    BlendPixel copy;
    copy.copy(stacked.get());
    copy.copy(nullptr);
    EXPECT_EQ(copy.getNumChannels(), 3);
    EXPECT_EQ(copy.getvalue(1), 0.5);
    EXPECT_TRUE(copy.isStackedOnly());
}

TEST(BlendPixel, CopiesArraysMakingAndDeletingPixels) {
    auto a = pixelOf({0.25, 0.75});
    BlendPixel* source[3] = {a.get(), nullptr, a.get()};
    BlendPixel* target[3] = {nullptr, new BlendPixel(1), new BlendPixel(5)};
    BlendPixel::copyArray(source, target, 3);
    ASSERT_NE(target[0], nullptr);
    EXPECT_EQ(target[0]->getNumChannels(), 2);
    EXPECT_EQ(target[0]->getvalue(1), 0.75);
    EXPECT_EQ(target[1], nullptr);
    ASSERT_NE(target[2], nullptr);
    EXPECT_EQ(target[2]->getNumChannels(), 2);
    delete target[0];
    delete target[2];
}

TEST(BlendMemoryCalculator, EstimatesTheDoubledCanvas) {
    EXPECT_EQ(BlendMemoryCalculator::estimate(10000000, 4, 4000), 8384512000u);
    EXPECT_EQ(BlendMemoryCalculator::getEstimatedMemoryUsageForDoubleResolution(nullptr), 0u);
    // One 50 x 50 tile fully covered by two regions.
    RectangleBlender blender({{0, 0, 0.6, 1}, {0.4, 0, 1, 1}});
    EXPECT_EQ(BlendMemoryCalculator::getEstimatedMemoryUsageForDoubleResolution(&blender),
              64u * (2500u * (2u + 8u) + 2752u));
}

TEST(BlendPixelTile, StackHeightsDecideBetweenStackAndBlend) {
    struct Case {
        int firstHeight, secondHeight;
        double weight;
        bool stacked;
    };
    const Case cases[] = {{2, 2, 0.5, true}, {1, 1, 0.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstHeight);
        RectangleBlender blender({{0, 0, 1, 1, c.firstHeight}, {0, 0, 1, 1, c.secondHeight}});
        const BlendPixel* pixel = blender.getPixel(10, 10);
        ASSERT_NE(pixel, nullptr);
        EXPECT_EQ(pixel->getvalue(0), c.weight);
        EXPECT_EQ(pixel->getvalue(1), c.weight);
        EXPECT_EQ(pixel->isStackedOnly(), c.stacked);
        EXPECT_EQ(blender.getNumBlendedBlendPixels(), c.stacked ? 0 : 2500);
        EXPECT_EQ(blender.getNumBlendPixels(), 2500);
    }
}

TEST(BlendPixelTile, RingsSeeTheNeighboursAndStayEmptyAtTheCanvasEdge) {
    // Two tiles side by side, everything covered.
    RectangleBlender blender({{0, 0, 1, 1}}, 2.0);
    const auto& tiles = blender.getTileArray();
    ASSERT_EQ(tiles.size(), 2u);
    const BlendPixelTile& left = *tiles[0];
    const BlendPixelTile& right = *tiles[1];
    EXPECT_EQ(left.getPixel(50, 7), right.getPixel(0, 7));
    EXPECT_EQ(right.getPixel(-1, 7), left.getPixel(49, 7));
    EXPECT_EQ(left.getPixel(-1, 7), nullptr);
    EXPECT_EQ(left.getPixel(7, -1), nullptr);
    EXPECT_EQ(left.getPixel(7, 50), nullptr);
    EXPECT_EQ(left.getPixel(51, 7), nullptr);
    EXPECT_EQ(blender.getPixel(50, 7), right.getPixel(0, 7));
}

TEST(BlendPixelTile, ATileLeftWithoutPixelsFillsAgain) {
    // Two tiles side by side; the region covers the left one only, so the right one has no pixel.
    RectangleBlender blender({{0, 0, 0.5, 1}}, 2.0);
    BlendPixelTile& right = *blender.getTileArray()[1];
    ASSERT_EQ(right.getNumBlendPixels(), 0);
    EXPECT_EQ(right.getPixel(10, 10), nullptr);
    // The region grows over the whole canvas: the right tile makes its pixels again.
    blender.setRegions({{0, 0, 1, 1}});
    right.initializePixels();
    EXPECT_EQ(right.getNumBlendPixels(), 2500);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{49, 0}, std::pair{0, 49}, std::pair{49, 49}}) {
        SCOPED_TRACE(x * 100 + y);
        const BlendPixel* pixel = right.getPixel(x, y);
        ASSERT_NE(pixel, nullptr);
        EXPECT_EQ(pixel->getvalue(0), 1.0);
        EXPECT_EQ(blender.getPixel(50 + x, y), pixel);
    }
}

TEST(BlendPixelTile, CornerRingCellsComeFromTheDiagonalTiles) {
    // A 2 x 2 tile grid after one doubling.
    RectangleBlender blender({{0, 0, 1, 1}});
    blender.blend(50, 50);
    const auto& tiles = blender.getTileArray();
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0]->getPixel(50, 50), tiles[3]->getPixel(0, 0));
    EXPECT_EQ(tiles[3]->getPixel(-1, -1), tiles[0]->getPixel(49, 49));
    EXPECT_EQ(tiles[1]->getPixel(-1, 50), tiles[2]->getPixel(49, 0));
    EXPECT_EQ(tiles[2]->getPixel(50, -1), tiles[1]->getPixel(0, 49));
}

TEST(BlendPixelTile, AveragingAtTheCanvasEdgeAddsNothingFromOutside) {
    // Region 1 covers only the left column of pixels, so the corner pixel (0, 0) is blended and
    // its neighbourhood inside the canvas is (0..1) x (0..1).
    RectangleBlender blender({{0, 0, 1, 1}, {0, 0, 0.02, 1}});
    BlendPixelTile& tile = *blender.getTileArray()[0];
    tile.averagePixels();
    tile.copyAveragedPixels();
    // Neighbours of (0, 0): (0, 0), (0, 1) are (0.5, 0.5); (1, 0), (1, 1) are (1, 0):
    // region 0 sums 3, region 1 sums 1, normalised 0.75 and 0.25.
    const BlendPixel* corner = blender.getPixel(0, 0);
    EXPECT_DOUBLE_EQ(corner->getvalue(0), 0.75);
    EXPECT_DOUBLE_EQ(corner->getvalue(1), 0.25);
    // A pixel of region 0 alone is not in the blend and keeps its weight.
    EXPECT_EQ(blender.getPixel(1, 0)->getvalue(0), 1.0);
}

TEST(BlendPixelTile, SplitCopiesEvenPixelsAndAveragesBetweenBlendedOnes) {
    // Both regions cover the whole canvas: every pixel is blended.
    RectangleBlender blender({{0, 0, 1, 1}, {0, 0, 1, 1}});
    BlendPixelTile& tile = *blender.getTileArray()[0];
    tile.getPixel(10, 10)->setvalue(0, 0.8);
    tile.getPixel(10, 10)->setvalue(1, 0.2);
    tile.getPixel(11, 10)->setvalue(0, 0.4);
    tile.getPixel(11, 10)->setvalue(1, 0.6);
    blender.doubleResolution();
    const auto& children = blender.getTileArray();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0]->getPosition(), (Point<int, 2>{0, 0}));
    EXPECT_EQ(children[3]->getPosition(), (Point<int, 2>{1, 1}));
    for (const auto& child : children) {
        EXPECT_EQ(child->getNumBlendPixels(), 2500);
        EXPECT_EQ(child->getNumBlendedBlendPixels(), 2500);
    }
    EXPECT_EQ(blender.getNumBlendPixels(), 10000);

    const BlendPixel* even = blender.getPixel(20, 20);
    EXPECT_EQ(even->getvalue(0), 0.8);
    EXPECT_EQ(even->getvalue(1), 0.2);
    // Between two blended parents: their normalised sum.
    const BlendPixel* between = blender.getPixel(21, 20);
    EXPECT_DOUBLE_EQ(between->getvalue(0), 0.6);
    EXPECT_DOUBLE_EQ(between->getvalue(1), 0.4);
    // Diagonally between four parents, two of them at (0.5, 0.5).
    const BlendPixel* diagonal = blender.getPixel(21, 21);
    EXPECT_DOUBLE_EQ(diagonal->getvalue(0), (0.8 + 0.4 + 0.5 + 0.5) / 4);
}

TEST(BlendPixelTile, SplitDecidesMixedVotesByTheGeometry) {
    // Region 1 covers the left 40 % of the canvas: at the doubled resolution, pixels of the old
    // edge column are decided by the region test.
    RectangleBlender blender({{0, 0, 1, 1}, {0, 0, 0.4, 1}});
    blender.blend(50, 50);
    ASSERT_EQ(blender.getHorizResolution(), 100);
    for (int u = 0; u < 100; ++u) {
        SCOPED_TRACE(u);
        EXPECT_EQ(blender.hasBlendContribution(u, 30, 1), u < 40);
        EXPECT_TRUE(blender.hasBlendContribution(u, 30, 0));
    }
}

namespace {

// The test blender with the split that decides coverage by the region test alone.
class ExactSplitBlender : public RectangleBlender {
public:
    explicit ExactSplitBlender(std::vector<Rect> regions) : RectangleBlender(std::move(regions)) {
        setUp();  // again: the base built its canvas before this override existed
    }
    bool doResampleOnPixelSplit() const override { return true; }
};

}  // namespace

TEST(BlendPixelTile, DoublingKeepsLoneAndNewPixelsLitAndMirroredOverlapsCentred) {
    struct Probe {
        int u, v, region;
        double weight;  // raw
    };
    struct Case {
        const char* what;
        std::vector<Rect> regions;
        bool exactSplit;
        int maxResolution;  // blend(m, m) doubles while the canvas is not above m: 50 -> 100 -> 200 for 100
        int width;          // the canvas after the blend
        std::vector<Probe> probes;
        bool mirrored;  // region 1 is region 0 mirrored about x = 1/2
    };
    // Pixel u is the sample at x = u / width.
    const Case cases[] = {
        // Region 0 covers the canvas with a stack height of 2; region 1, its stack partner, only
        // x < 0.5. On the right region 0 is alone: 1/2 normalised over its one region is 1, as the
        // canvas starts at 50 and as the even pixels copy it, so the odd pixels there read 1 too;
        // 1/2 would make a pattern of 1 and 1/2 out of one region. On the left the stack reads
        // 1/2 and 1/2 (stacked only, not blended), normalised or not.
        {"a lone region of a stack of two",
         {{0, 0, 1, 1, 2}, {0, 0, 0.5, 1, 2}},
         false,
         50,
         100,
         {{75, 31, 0, 1.0}, {75, 31, 1, 0.0}, {74, 30, 0, 1.0}, {49, 31, 0, 0.5}, {49, 31, 1, 0.5}},
         false},
        // Two regions on the same sliver 0.505 <= x < 0.515: no sample of the 50 wide canvas
        // (x = 0.50, 0.52) lies on it, so only the doubled canvas has pixels there, column 51
        // (x = 0.51), with no parent at all. Each region covers them with 1, normalised 1/2 and
        // 1/2, and the averaging keeps that (a pixel's neighbours are the same). Zeros would leave
        // a black column where two projectors shine, never averaged again.
        {"a new pixel whose regions no parent shares",
         {{0.505, 0, 0.515, 1}, {0.505, 0, 0.515, 1}},
         true,
         50,
         100,
         {{51, 7, 0, 0.5}, {51, 7, 1, 0.5}, {51, 60, 1, 0.5}, {50, 7, 0, 0.0}, {52, 7, 1, 0.0}},
         false},
        // Regions mirrored about x = 1/2, overlapping on 0.401 <= x < 0.599 (pixels 81 to 119 of
        // 200; no sample of 50, 100 or 200 lies on an edge), after two doublings. Outside the
        // overlap each region alone reads 1. The weights are mirror images, w0(u) = w1(200 - u),
        // and sum to 1, so the overlap's centre, pixel 100 at x = 1/2, reads 1/2 for each (raw,
        // and smoothed because s(1/2) = 1/2).
        {"two mirrored regions after two doublings",
         {{0.0, 0, 0.599, 1}, {0.401, 0, 1.0, 1}},
         false,
         100,
         200,
         {{40, 100, 0, 1.0}, {40, 100, 1, 0.0}, {160, 100, 1, 1.0}, {160, 100, 0, 0.0}},
         true},
    };
    // Mirrored pixels sum their neighbourhoods in opposite orders, so they may differ in the last
    // bits (measured: below 1e-15); a seam off centre differs by hundredths.
    const double tolerance = 1e-12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<RectangleBlender> blender = c.exactSplit ? std::make_unique<ExactSplitBlender>(c.regions)
                                                                 : std::make_unique<RectangleBlender>(c.regions);
        blender->blend(c.maxResolution, c.maxResolution);
        ASSERT_EQ(blender->getHorizResolution(), c.width);
        const int width = c.width;
        const int height = blender->getVertResolution();
        for (bool smoothed : {false, true}) {
            SCOPED_TRACE(smoothed ? "smoothed" : "raw");
            blender->setSmoothed(smoothed);
            if (!smoothed) {
                for (const Probe& p : c.probes) {
                    SCOPED_TRACE(std::to_string(p.u) + "," + std::to_string(p.v));
                    EXPECT_DOUBLE_EQ(blender->getBlendUV(p.u, p.v, p.region), p.weight);
                }
            }
            if (!c.mirrored)
                continue;
            double worst = 0.0;
            for (int v = 0; v < height; ++v)
                for (int u = 1; u < width; ++u)
                    worst =
                        std::max(worst, std::fabs(blender->getBlendUV(u, v, 0) - blender->getBlendUV(width - u, v, 1)));
            EXPECT_LE(worst, tolerance);
            for (int v : {0, height / 2, height - 1}) {
                EXPECT_NEAR(blender->getBlendUV(width / 2, v, 0), 0.5, tolerance) << v;
                EXPECT_NEAR(blender->getBlendXY(width / 2, v, 1), 0.5, tolerance) << v;
            }
        }
    }
}
