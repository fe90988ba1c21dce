/*
 * Fills Configurations with projector sets at known planar cells and compares what PlanarBlender
 * derives from them with numbers worked out by hand. A cell is left, top, right, bottom in
 * fractions of the canvas, and the region index used by the queries is the set's position in the
 * configuration. The canvas size follows from the cells and the picture resolutions; coverage,
 * stacks and undershoot bands are then asked per region, and the image tests call blend() before
 * they read weights. The configuration is declared ahead of the blender throughout, so it outlives
 * the blender built on its address.
 */
#include "PlyraControl/channels/PlanarBlender.h"

#include "ModeBlenderTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ModeBlenderTest::addPlanarSet;
using ModeBlenderTest::ScopedLog;
using PlyraControl::Configuration;

namespace {

// ScopedLog attaches by this name, so it has to agree with the logger the blender writes to; under
// an unrelated name the contains() checks would find nothing.
const char* const kLogger = "Plyra.PlyraControl.PlanarBlender";

// Reaches the parts of the planar blender that the engine uses.
class PlanarProbe : public PlanarBlender {
public:
    using PlanarBlender::calculateAspectRatio;
    using PlanarBlender::PlanarBlender;
};

// The pixel index of the canvas pixel (u, v).
int pixelIndex(const RasterBlender2& blender, int u, int v) {
    // Row-major order: on a canvas 200 pixels wide, (1, 25) gives 1 + 25 x 200 = 5001.
    return u + v * blender.getHorizResolution();
}

}  // namespace

TEST(PlanarBlender, InBetweenEqAcceptsEitherOrder) {
    struct Case {
        double value, a, b;
        bool expected;
    };
    // Both ends count as inside, and a may be larger than b. With equal ends the range shrinks to
    // a single point: 0.3 is in 0.3..0.3, 0.31 is not.
    const Case cases[] = {{0.5, 1.0, 0.0, true},   {0.0, 0.0, 1.0, true}, {1.5, 1.0, 0.0, false}, {1.0, 1.0, 0.0, true},
                          {-0.1, 0.0, 1.0, false}, {0.3, 0.3, 0.3, true}, {0.31, 0.3, 0.3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.a) + ".." + std::to_string(c.b));
        EXPECT_EQ(PlanarBlender::inBetweenEq(c.value, c.a, c.b), c.expected);
    }
}

TEST(PlanarBlender, CanvasCountsThePixelsNoEarlierCellCovers) {
    struct Case {
        const char* name;
        std::vector<PlanarBlendPosition> cells;
        int width, height;
    };
    // Every set has the default 1920 x 1080 picture. In the stacked pair the second cell adds the
    // 0.45 of the height that the first leaves open, at 1080 rows per 0.55: 1080 x 0.45 / 0.55 =
    // 883.6, rounded to 884, and 1080 + 884 = 1964. A cell with its left and right swapped counts
    // like the ordered one, and a cell without width adds no columns but still its rows.
    const Case cases[] = {
        // 1920 + (int)(1920 x 0.45 / 0.55 + 0.5); the second cell's rows lie inside the first's.
        {"side by side", {{0, 0, 0.55, 1}, {0.45, 0, 1, 1}}, 3491, 1080},
        {"one above the other", {{0, 0, 1, 0.55}, {0, 0.45, 1, 1}}, 1920, 1964},
        {"a stack counts once", {{0, 0, 1, 1}, {0, 0, 1, 1}}, 1920, 1080},
        {"given right to left", {{0.55, 0, 0, 1}, {1, 0, 0.45, 1}}, 3491, 1080},
        {"a cell without width", {{0.5, 0, 0.5, 1}}, 0, 1080},
        {"no sets", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configuration configuration;
        for (std::size_t i = 0; i < c.cells.size(); ++i)
            addPlanarSet(configuration, L"P" + std::to_wstring(i), c.cells[i]);
        // Starting at -1 shows that both sizes are written in every case, also where the answer is
        // 0.
        int width = -1;
        int height = -1;
        // An empty configuration still answers true, with a size of 0 x 0; the null pointer below
        // is what gives false, and it sets both sizes to 0 as well.
        EXPECT_TRUE(PlanarBlender::getCanvasWidthAndHeight(&configuration, width, height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    int width = -1;
    int height = -1;
    EXPECT_FALSE(PlanarBlender::getCanvasWidthAndHeight(nullptr, width, height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST(PlanarBlender, AspectRatioFollowsTheCanvasAndSizesTheTiles) {
    Configuration configuration;
    addPlanarSet(configuration, L"A", {0, 0, 0.55, 1});
    addPlanarSet(configuration, L"B", {0.45, 0, 1, 1});
    PlanarProbe blender(&configuration);
    EXPECT_DOUBLE_EQ(blender.calculateAspectRatio(), 3491.0 / 1080.0);
    EXPECT_EQ(blender.numRegions(), 2);
    EXPECT_EQ(blender.getTileHorizResolution(), 3);  // 3.23 rounded
    EXPECT_EQ(blender.getTileVertResolution(), 1);
    // The nines lie outside any real cell, so the comparison below proves that the query wrote all
    // four values: the rectangle around both cells.
    PlanarBlendPosition extent{9, 9, 9, 9};
    ASSERT_TRUE(blender.getPlanarBlendExtent(extent));
    EXPECT_EQ(extent, (PlanarBlendPosition{0, 0, 1, 1}));
}

TEST(PlanarBlender, WithoutSetsTheCanvasIsSquareAndEmpty) {
    Configuration configuration;
    // The capture has to be open before the blender is built, because the message is logged during
    // construction.
    ScopedLog log(kLogger);
    PlanarProbe blender(&configuration);
    EXPECT_TRUE(log.contains("getCanvasWidthAndHeight failed, using aspect ratio of 1:1"));
    EXPECT_EQ(blender.calculateAspectRatio(), 1.0);
    EXPECT_EQ(blender.numRegions(), 0);
    EXPECT_EQ(blender.getNumBlendPixelTiles(), 1);
    PlanarBlendPosition extent{9, 9, 9, 9};
    // A failed query leaves the caller's extent as it was, which the nines make visible.
    EXPECT_FALSE(blender.getPlanarBlendExtent(extent));
    EXPECT_EQ(extent, (PlanarBlendPosition{9, 9, 9, 9}));
    EXPECT_EQ(blender.getImageAdapter(PlyraProjectorUID(L"A"), 10, 10), nullptr);
}

TEST(PlanarBlender, CellsWithinATenThousandthFormAStack) {
    struct Case {
        const char* name;
        double offset;  // added to every coordinate of the second cell
        int expected;
    };
    // The limit applies to each coordinate: 0.00009 is below 0.0001 and keeps A and B one stack of
    // two, while 0.0002 splits them into two stacks of one.
    const Case cases[] = {{"identical", 0.0, 2}, {"0.9e-4 apart", 0.00009, 2}, {"2e-4 apart", 0.0002, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configuration configuration;
        const double o = c.offset;
        addPlanarSet(configuration, L"A", {0.1, 0.2, 0.5, 0.6});
        addPlanarSet(configuration, L"B", {0.1 + o, 0.2 + o, 0.5 + o, 0.6 + o});
        // C overlaps A between 0.45 and 0.5 but has a cell of its own, so its height stays 1:
        // overlap alone makes no stack.
        addPlanarSet(configuration, L"C", {0.45, 0.2, 0.9, 0.6});
        PlanarBlender blender(&configuration);
        EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(0), c.expected);
        EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(1), c.expected);
        EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(2), 1);
        EXPECT_EQ(blender.getMaxStackHeight(), c.expected);
    }
    {
        // Only the first coordinate differs by 2e-4.
        Configuration configuration;
        addPlanarSet(configuration, L"A", {0.1, 0.2, 0.5, 0.6});
        addPlanarSet(configuration, L"B", {0.1002, 0.2, 0.5, 0.6});
        PlanarBlender blender(&configuration);
        // One edge beyond the limit is enough to break the stack, although the other three are
        // identical.
        EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(0), 1);
    }
}

TEST(PlanarBlender, RegionQueriesOutOfRangeLogAndAnswerSafely) {
    Configuration configuration;
    addPlanarSet(configuration, L"A", {0, 0, 1, 1});
    PlanarBlender blender(&configuration);
    ScopedLog log(kLogger);
    EXPECT_FALSE(blender.isInRegion(0.5, 0.5, 1));
    EXPECT_TRUE(log.contains("isInRegion( 0.5, 0.5, 1 )  Region is out of bounds; m_planarBlendPositions.size() = 1"));
    EXPECT_FALSE(blender.isInRegion(0.5, 0.5, -1));
    // An unknown region answers 1, the height of a projector that stands alone, so callers get a
    // usable number along with the log entry.
    EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(3), 1);
    EXPECT_TRUE(log.contains(
        "getStackHeightFromDuplicateChannelExtent( 3 )  did not find the region; m_stackHeight.size() = 1"));
    EXPECT_TRUE(blender.isInRegion(0.5, 0.5, 0));
}

TEST(PlanarBlender, CoverageIsTheCellWhereTheWarpStaysInsideAndTheMaskShows) {
    Configuration configuration;
    addPlanarSet(configuration, L"A", {0.0, 0.0, 0.5, 1.0}, {1000, 500});
    // Warped 100 pixels to the right: the right tenth of the picture leaves the raster.
    configuration.addSet(new ModeBlenderTest::ShiftedSet(L"B", {1000, 500}, 100.0f, 0.0f));
    configuration.getSet(PlyraProjectorUID(L"B"))->getBlend()->setPlanarBlendPosition({0.5, 0.0, 1.0, 1.0});
    // A shows only the columns 200 to 1000 of its picture.
    ModeBlenderTest::setMaskColumns(*configuration.getSet(PlyraProjectorUID(L"A"))->getBlendMask(), 200.0, 1000.0);
    PlanarBlender blender(&configuration);
    struct Case {
        double x, y;
        int region;
        bool expected;
    };
    // The picture column is x / 0.5 x 1000 for A and (x - 0.5) / 0.5 x 1000 for B, and the row is
    // y x 500. The shared edge x = 0.5 belongs to B alone, since column 1000 is already past A's
    // last column.
    const Case cases[] = {
        {0.05, 0.5, 0, false},  // picture column 100: masked
        {0.15, 0.5, 0, true},   // column 300
        {0.499, 0.5, 0, true},  // column 998
        {0.5, 0.5, 0, false},   // column 1000: outside the raster
        {0.6, 0.5, 0, false},   // outside the cell
        {0.5, 0.5, 1, true},    // B's column 0, warped to 100
        {0.94, 0.5, 1, true},   // column 880, warped to 980
        {0.96, 0.5, 1, false},  // column 920, warped to 1020
        {0.7, 1.0, 1, false},   // bottom edge: row 500 is outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " region " + std::to_string(c.region));
        EXPECT_EQ(blender.isInRegion(c.x, c.y, c.region), c.expected);
    }
    // The pixel form takes the pixel's top-left corner in canvas fractions.
    const int width = blender.getHorizResolution();
    // With an even width, pixel width / 2 has its corner exactly at x = 0.5, so it falls to B and
    // not to A.
    EXPECT_EQ(blender.isInRegion(pixelIndex(blender, width / 2, 0), 1), blender.isInRegion(0.5, 0.0, 1));
    EXPECT_EQ(blender.isInRegion(pixelIndex(blender, width / 2, 0), 0), false);
}

TEST(PlanarBlender, UndershootBandsAlongTheWallsEdgesBorrowTheInnerEdgesCoverage) {
    struct Case {
        const char* name;
        bool compensation;
        double maskLeft;  // picture column where the mask starts to show
        bool expected;
    };
    // The canvas is 4000 pixels wide: 40 pixels of undershoot are a band of 0.01. The pixel at
    // x = 0.005 is tested at x = 0.01, the picture's column 40.
    const Case cases[] = {{"band edge shown", true, 38.0, true},
                          {"band edge masked", true, 42.0, false},
                          {"compensation off", false, 38.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configuration configuration;
        configuration.setUseBlendUndershootCompensation(c.compensation);
        configuration.setBlendUndershootCompensation(40);
        PlyraControl::Set* set = addPlanarSet(configuration, L"A", {0, 0, 1, 1}, {4000, 1000});
        ModeBlenderTest::setMaskColumns(*set->getBlendMask(), c.maskLeft, 4000.0);
        PlanarBlender blender(&configuration);
        EXPECT_DOUBLE_EQ(blender.getHorizBlendUndershootPct(), c.compensation ? 0.01 : 0.0);
        // The same 40 pixels are a larger share of the height: 40 / 1000 = 0.04.
        EXPECT_DOUBLE_EQ(blender.getVertBlendUndershootPct(), c.compensation ? 0.04 : 0.0);
        // The pixel numbers below rest on this width: column 1 of 200 is x = 0.005.
        ASSERT_EQ(blender.getHorizResolution(), 200);
        const int pixel = pixelIndex(blender, 1, 25);  // x = 0.005, y = 0.5
        // The pixel's own place is picture column 20, left of the mask in all three cases, so
        // whatever coverage it gets must come from the band.
        EXPECT_FALSE(blender.isInRegion(pixel, 0));
        // Column 40 decides: it shows when the mask starts at 38 and is hidden when it starts at
        // 42.
        EXPECT_EQ(blender.isInUndershootRegion(pixel, 0), c.expected);
        // Inside the band's inner edge nothing is borrowed.
        EXPECT_FALSE(blender.isInUndershootRegion(pixelIndex(blender, 100, 25), 0));
        // The canvas counts the borrowed pixel as covered.
        EXPECT_EQ(blender.hasBlendContribution(1, 25, 0), c.expected);
    }
}

TEST(PlanarBlender, OverlappingProjectorsGetImagesThatSumToOne) {
    Configuration configuration;
    addPlanarSet(configuration, L"A", {0, 0, 0.55, 1});
    addPlanarSet(configuration, L"B", {0.45, 0, 1, 1});
    PlanarBlender blender(&configuration);
    // Integer division makes this a canvas of 436 x 135 pixels, much coarser than the pictures
    // read from it.
    blender.blend(3491 / 8, 1080 / 8);  // as the owner calls it: the canvas scaled by 0.125
    const std::unique_ptr<GrayscaleImage> a = blender.getImageAdapter(PlyraProjectorUID(L"A"), 1920, 1080);
    const std::unique_ptr<GrayscaleImage> b = blender.getImageAdapter(PlyraProjectorUID(L"B"), 1920, 1080);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getHSize(), 1920);
    EXPECT_EQ(a->getVSize(), 1080);
    // A canvas fraction X lies at 1920 X / 0.55 in A's picture and at 1920 (X - 0.45) / 0.55 in B's.
    const auto inA = [&](double x, double y) { return a->getLatticeValue(float(1920 * x / 0.55), float(1080 * y)); };
    const auto inB = [&](double x, double y) {
        return b->getLatticeValue(float(1920 * (x - 0.45) / 0.55), float(1080 * y));
    };
    for (double y : {0.1, 0.5, 0.9}) {
        // Above any weight, so that the first comparison in the row holds.
        double previous = 2.0;
        // All positions lie inside the overlap from 0.45 to 0.55. For example 0.452 is about
        // column 1578 in A's picture and column 7 in B's.
        for (double x : {0.452, 0.47, 0.49, 0.5, 0.51, 0.53, 0.548}) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            EXPECT_NEAR(inA(x, y) + inB(x, y), 1.0, 1e-4);
            EXPECT_LT(inA(x, y), previous);  // fading out across the overlap
            previous = inA(x, y);
        }
        // The middle of the overlap is equally far from both inner edges, so the weights are about
        // equal there. At 0.2 and 0.8 just one projector reaches the canvas and keeps full weight.
        EXPECT_NEAR(inA(0.5, y), 0.5, 0.05);
        EXPECT_FLOAT_EQ(inA(0.2, y), 1.0f);
        EXPECT_FLOAT_EQ(inB(0.8, y), 1.0f);
    }
}

TEST(PlanarBlender, ImagesOfUnknownProjectorsAndRegions) {
    Configuration configuration;
    addPlanarSet(configuration, L"A", {0, 0, 0.55, 1});
    addPlanarSet(configuration, L"B", {0.45, 0, 1, 1});
    PlanarBlender blender(&configuration);
    blender.blend(400, 400);
    EXPECT_EQ(blender.getImageAdapter(PlyraProjectorUID(L"C"), 100, 100), nullptr);
    // Only regions 0 and 1 exist. An index out of range gives a full-weight image of the requested
    // size, whereas an unknown projector UID gives null.
    const std::unique_ptr<GrayscaleImage> beyond = blender.getImageAdapter(2, 100, 50);
    const std::unique_ptr<GrayscaleImage> negative = blender.getImageAdapter(-1, 100, 50);
    const std::unique_ptr<GrayscaleImage> a = blender.getImageAdapter(0, 100, 50);
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(beyond->getHSize(), 100);
    EXPECT_EQ(beyond->getVSize(), 50);
    for (float x : {0.0f, 50.0f, 95.0f, 99.5f}) {
        for (float y : {0.0f, 25.0f, 49.0f}) {
            EXPECT_EQ(beyond->getLatticeValue(x, y), 1.0f);
            EXPECT_EQ(negative->getLatticeValue(x, y), 1.0f);
        }
    }
    // Column 95 of 100 in A's picture is canvas position 0.95 x 0.55 = 0.5225, past the middle of
    // the overlap, so A has less than half the weight.
    EXPECT_LT(a->getLatticeValue(95.0f, 25.0f), 0.5f);  // the valid image is blended there
    // getBlendLocal takes fractions of the region's picture: (0.95, 0.5) is the point (95, 25) of
    // the 100 x 50 image.
    EXPECT_FLOAT_EQ(float(blender.getBlendLocal(0.95, 0.5, 0)), a->getLatticeValue(95.0f, 25.0f));
}

TEST(PlanarBlender, ReinitialisingForgetsRemovedProjectors) {
    Configuration configuration;
    addPlanarSet(configuration, L"A", {0, 0, 0.55, 1});
    addPlanarSet(configuration, L"B", {0.45, 0, 1, 1});
    PlanarProbe blender(&configuration);
    ASSERT_NE(blender.getImageAdapter(PlyraProjectorUID(L"A"), 10, 10), nullptr);
    configuration.removeSet(PlyraProjectorUID(L"A"));
    // The removal is followed by initialize(), which rebuilds the regions from the sets that
    // remain; the checks below depend on that order.
    blender.initialize();
    EXPECT_EQ(blender.numRegions(), 1);
    EXPECT_EQ(blender.getImageAdapter(PlyraProjectorUID(L"A"), 10, 10), nullptr);
    EXPECT_NE(blender.getImageAdapter(PlyraProjectorUID(L"B"), 10, 10), nullptr);
    // B's cell now counts in full, with no earlier cell to share it, so the canvas is just its
    // 1920 x 1080 picture.
    EXPECT_DOUBLE_EQ(blender.calculateAspectRatio(), 1920.0 / 1080.0);
    // B is now region 0, alone on its cell: full weight inside it.
    blender.blend(100, 100);
    EXPECT_FLOAT_EQ(blender.getImageAdapter(0, 10, 10)->getLatticeValue(5.0f, 5.0f), 1.0f);
}
