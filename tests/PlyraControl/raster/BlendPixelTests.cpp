#include "PlyraControl/raster/BlendMemoryCalculator.h"
#include "PlyraControl/raster/BlendPixel.h"
#include "PlyraControl/raster/BlendPixelTile.h"

#include "RectangleBlender.h"

#include <gtest/gtest.h>

#include <memory>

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
