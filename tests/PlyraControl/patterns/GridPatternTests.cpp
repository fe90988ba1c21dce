/*
 * Checks how a marker grid is sized, given priorities, classified by spacing and thinned until the
 * markers a projector sees fit its box limit. The first tests call these steps one at a time on
 * plain tiles, and the later ones run determineProjectorCentricUVGridPoints, whose result depends
 * on all of them. Fake devices supply the limit through a scripted getBoxLimit, while linear UV
 * maps decide which part of the screen each projector sees. At density 8 the 2 x 1 screen gives 17
 * x 9 tiles, and the expected marker counts are built on that number.
 */
#include "PlyraControl/patterns/AlignmentTestPattern.h"
#include "PlyraControl/patterns/TestPatternGridTile.h"
#include "LogCapture.h"
#include "PatternTestSupport.h"
#include "UVMapTestSupport.h"
#include "Common/HalvaneException.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

using PatternTest::FakeDevice;
using PatternTest::FakeInterface;
using PatternTest::LinearUVMap;
using PatternTest::makeDevice;
using Tile = TestPatternGridTile;
using UVList = AlignmentTestPattern::UVList;

namespace {

std::shared_ptr<PlyraScreen::FlatScreen> wideScreen() {
    return std::make_shared<PlyraScreen::FlatScreen>(2.0, 1.0);
}

std::unique_ptr<FakeDevice> deviceWithLimit(unsigned limit) {
    auto device = makeDevice({FakeInterface::UserTestPattern});
    device->script(L"UserTestPatternInterface", L"getBoxLimit").returns(limit);
    return device;
}

// Three projectors side by side on one screen, each over a third of its UV columns.
struct ThreeProjectors {
    // Needs at least three limits, one per projector, since the loop indexes them without a check.
    // u1 scales the covered range: at 1.0 the projectors span u = 0 to 1/3, 1/3 to 2/3 and 2/3 to
    // 1.
    explicit ThreeProjectors(std::vector<unsigned> limits, double u1 = 1.0) {
        const auto screen = wideScreen();
        for (int k = 0; k < 3; ++k) {
            devices.push_back(deviceWithLimit(limits[static_cast<size_t>(k)]));
            const double from = k / 3.0 * u1;
            const double to = (k + 1) / 3.0 * u1;
            // The pose gets only a raw pointer, so the device must already be in devices and must
            // stay there as long as poses is used. Growth of the vector does no harm, because it
            // moves the unique_ptrs and not the devices.
            poses.push_back(
                {std::make_shared<LinearUVMap>(screen, from, to, Point<double, 2>(640, 1080)), devices.back().get()});
        }
    }
    std::vector<std::unique_ptr<FakeDevice>> devices;
    std::vector<AlignmentTestPattern::DevicePose> poses;
};

}  // namespace

TEST(TestPatternGrid, SizeFollowsTheScreensAspectWithOddCounts) {
    struct Case {
        double width, height;
        int density, columns, rows;
    };
    // The shorter side gets density + 1 tiles and the longer side is scaled by the aspect: 3 x 1
    // at 32 gives 3 * 32 + 1 = 97 columns. A ratio too small to add a pair of tiles has no effect,
    // so 1.03 x 1 stays at 9 x 9. A zero or negative side falls back to a square grid.
    const Case cases[] = {{2, 1, 8, 17, 9},    {1, 2, 8, 9, 17},   {1, 1, 16, 17, 17}, {0, 5, 8, 9, 9},
                          {-2, 1, 32, 33, 33}, {3, 1, 32, 97, 33}, {1.03, 1, 8, 9, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.density);
        int columns = 0, rows = 0;
        AlignmentTestPattern::determineTestPatternGridResolution(c.width, c.height, c.density, columns, rows);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(rows, c.rows);
    }
    double width = 0, height = 0;
    AlignmentTestPattern::getChannelWidthAndHeight(wideScreen().get(), width, height);
    EXPECT_NEAR(width, 2.0, 1e-9);
    EXPECT_NEAR(height, 1.0, 1e-9);
    // One pixel covers 2 / 1000 = 1 / 500 = 0.002 screen units in both directions, and the minimum
    // distance is ten such pixels.
    EXPECT_NEAR(AlignmentTestPattern::calculateDmin({1000, 500}, {2, 1}, 1), 10 * 0.002, 1e-12);
}

TEST(TestPatternGrid, PrioritiesHalveTheGridTowardTheMiddleTile) {
    std::vector<Tile> tiles;
    AlignmentTestPattern::generateTestPatternGrid(wideScreen().get(), 17, 9, tiles);
    ASSERT_EQ(tiles.size(), 17u * 9u);
    // A priority is the largest power of two that divides the distance to the middle column, 8:
    // column 0 is 8 away and gets 8, column 2 is 6 away and gets 2, column 7 is 1 away and gets 1.
    // The middle itself, at distance 0, gets INT_MIN.
    const int expected[] = {8, 1, 2, 1, 4, 1, 2, 1, INT_MIN, 1, 2, 1, 4, 1, 2, 1, 8};
    for (int j = 0; j < 17; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(tiles[static_cast<size_t>(j)].getPriority().x, expected[j]);
        EXPECT_EQ(tiles[static_cast<size_t>(j)].getPriority().y, 4);  // row 0 has offset 4
    }
    // The middle column with row offset 1.
    EXPECT_EQ(tiles[3 * 17 + 8].getPriority(), (Point<int, 2>(INT_MIN, 1)));
    EXPECT_EQ(tiles[4 * 17 + 8].getPriority(), (Point<int, 2>(INT_MIN, INT_MIN)));
    EXPECT_EQ(tiles.back().getUVPosition(), (Point<double, 2>(1.0, 1.0)));
    // Tiles are stored row by row, so this is row 1, column 4: u = 4 / 16 and v = 1 / 8.
    EXPECT_EQ(tiles[17 + 4].getUVPosition(), (Point<double, 2>(0.25, 0.125)));
    // The magnitude of INT_MIN does not fit an int, hence the 64-bit result. At 2^31 it exceeds
    // any positive int priority, which lets the middle tile outlast the others.
    EXPECT_EQ(Tile::priorityValue(INT_MIN), int64_t(1) << 31);
    EXPECT_EQ(Tile::priorityValue(8), 8);
}

TEST(TestPatternGridTile, MakesTheMarkersOfEachDensityWhereItsPatternsAllow) {
    const Tile fine({0, 0}, {4, 8}, {}, {1, 1});
    struct Case {
        Tile::DotPattern pattern;
        UVList line, interior;
    };
    // Each density adds only the markers that the coarser ones have not placed: 1, then 3, then
    // 12, so a fully fine tile has 16. Markers with u = 0 or v = 0 count as line markers and the
    // rest as interior.
    const Case cases[] = {
        {Tile::Coarse, {{0, 0}}, {}},
        {Tile::Medium, {{2, 0}, {0, 4}}, {{2, 4}}},
        {Tile::Fine,
         {{1, 0}, {3, 0}, {0, 2}, {0, 6}},
         {{1, 2}, {2, 2}, {3, 2}, {1, 4}, {3, 4}, {1, 6}, {2, 6}, {3, 6}}},
        {Tile::None, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        UVList line, interior;
        fine.createTestPatternMarkers(c.pattern, line, interior);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(interior, c.interior);
    }

    Tile coarseInX({0, 0}, {4, 4}, {}, {1, 1});
    coarseInX.setHorizontalPattern(Tile::Coarse);
    coarseInX.setHorizontalPattern(Tile::Fine);  // never finer again
    EXPECT_EQ(coarseInX.get2DPattern(), std::make_pair(Tile::Coarse, Tile::Fine));
    EXPECT_EQ(coarseInX.getPattern(), Tile::Coarse);
    UVList line, interior;
    coarseInX.createTestPatternMarkers(Tile::Medium, line, interior);
    // With the horizontal direction held at Coarse only the u = 0 column remains, so the vertical
    // direction alone adds markers and none can be interior.
    EXPECT_EQ(line, (UVList{{0, 2}}));
    line.clear();
    coarseInX.createTestPatternMarkers(Tile::Fine, line, interior);
    EXPECT_EQ(line, (UVList{{0, 1}, {0, 3}}));
    EXPECT_TRUE(interior.empty());

    coarseInX.hideTile();
    EXPECT_FALSE(coarseInX.isVisible());
    coarseInX.createTestPatternMarkers(Tile::Coarse, line, interior);
    // The two markers are left over from the Fine call above; the hidden tile added nothing and
    // did not clear the list.
    EXPECT_EQ(line.size(), 2u);
}

TEST(TestPatternGrid, ClassifiesTilesBySpacingAndLogsTheGrid) {
    std::vector<Tile> row = {Tile({0, 0}, {0.5, 1}, {0, 0, 0}, {2, INT_MIN}),
                             Tile({0.5, 0}, {0.5, 1}, {10, 0, 0}, {INT_MIN, INT_MIN}),
                             Tile({1, 0}, {0.5, 1}, {13, 0, 0}, {2, INT_MIN})};
    PlyraTest::LogCapture capture("Plyra.PlyraControl.AlignmentTestPattern");
    AlignmentTestPattern::classifyGridTiles(row, 3, 1, 1.0);
    // Spacing is measured to the next tile: 10 from the first is enough for Fine, 3 from the
    // second only for Medium. The last column and the single row have no next tile, so those
    // directions are Coarse.
    EXPECT_EQ(row[0].get2DPattern(), std::make_pair(Tile::Fine, Tile::Coarse));
    EXPECT_EQ(row[1].get2DPattern(), std::make_pair(Tile::Medium, Tile::Coarse));
    EXPECT_EQ(row[2].get2DPattern(), std::make_pair(Tile::Coarse, Tile::Coarse));
    EXPECT_TRUE(capture.contains("Calculated Projector-Centric Test Pattern Grid:\nFC\tMC\tCC\t\n"));

    // Close tiles: hidden unless their priority keeps them; default tiles (priority 0) always.
    std::vector<Tile> close = {Tile({0, 0}, {1, 1}, {0, 0, 0}, {INT_MIN, INT_MIN}),
                               Tile({1, 0}, {1, 1}, {0.5, 0, 0}, {1, INT_MIN})};
    // The tiles are 0.5 apart, below the minimum distance of 1.0. The INT_MIN tile stays as a
    // corner marker while the one with priority 1 is hidden.
    AlignmentTestPattern::classifyGridTiles(close, 2, 1, 1.0);
    EXPECT_EQ(close[0].get2DPattern(), std::make_pair(Tile::Coarse, Tile::Coarse));
    EXPECT_FALSE(close[1].isVisible());
    std::vector<Tile> defaults(2);
    AlignmentTestPattern::classifyGridTiles(defaults, 2, 1, 1.0);
    EXPECT_FALSE(defaults[0].isVisible());
    EXPECT_FALSE(defaults[1].isVisible());
}

TEST(TestPatternGrid, ThinsByDensityThenByPriorityUntilTheBoxLimitHolds) {
    // 17 x 9 tiles, all far apart: 128 inner tiles of 16 markers, the last column's 8 and the
    // last row's 16 of 4, the corner of 1: 2145 in all; without the fine dots 561; without the
    // medium ones the 153 corners; then the priority passes keep 9 x 5, 5 x 3, 3 x 1 corners and
    // the middle one.
    struct Case {
        unsigned limit;
        size_t line, interior;
    };
    // The limit is inclusive, so 2145 keeps the full grid and 2144 drops the fine dots. The
    // priority passes then double a threshold: at 2 there remain 9 x 5 tiles, at 4 there are 5 x
    // 3, at 8 only columns 0, 8 and 16 of the middle row, and after that the middle tile alone.
    const Case cases[] = {{5000, 2145 - 128 * 9, 128 * 9},
                          {2145, 2145 - 1152, 1152},
                          {2144, 561 - 128, 128},
                          {561, 433, 128},
                          {560, 153, 0},
                          {153, 153, 0},
                          {152, 45, 0},
                          {44, 15, 0},
                          {14, 3, 0},
                          {2, 1, 0},
                          {1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        auto device = deviceWithLimit(c.limit);
        const std::vector<AlignmentTestPattern::DevicePose> poses = {
            {std::make_shared<LinearUVMap>(wideScreen(), 0.0, 1.0, Point<double, 2>(1000, 1000)), device.get()}};
        UVList line, interior;
        AlignmentTestPattern::determineProjectorCentricUVGridPoints(poses, 8, {1000, 1000}, 1, line, interior);
        EXPECT_EQ(line.size(), c.line);
        EXPECT_EQ(interior.size(), c.interior);
    }
}

TEST(TestPatternGrid, TheMiddleMarkerAloneOverTheLimitIsAnError) {
    auto device = deviceWithLimit(0);
    const std::vector<AlignmentTestPattern::DevicePose> inside = {
        {std::make_shared<LinearUVMap>(wideScreen(), 0.0, 1.0, Point<double, 2>(1000, 1000)), device.get()}};
    UVList line, interior;
    try {
        AlignmentTestPattern::determineProjectorCentricUVGridPoints(inside, 8, {1000, 1000}, 1, line, interior);
        FAIL() << "no exception";
    } catch (const HalvaneException& e) {
        EXPECT_EQ(e.message, L"Test pattern error");
    }
    // The lists are filled before the exception is thrown, so a caller that catches it still finds
    // the middle marker here.
    EXPECT_EQ(line, (UVList{{0.5, 0.5}}));

    // With the middle marker outside every projector the counts reach 0.
    const std::vector<AlignmentTestPattern::DevicePose> aside = {
        {std::make_shared<LinearUVMap>(wideScreen(), 0.0, 0.2, Point<double, 2>(1000, 1000)), device.get()}};
    line.clear();
    EXPECT_NO_THROW(
        AlignmentTestPattern::determineProjectorCentricUVGridPoints(aside, 8, {1000, 1000}, 1, line, interior));
    // The 3 x 1 pass still has its u = 0 marker inside this projector, so thinning goes on to the
    // middle marker at u = 0.5, which this projector does not see.
    for (const auto& uv : line)
        EXPECT_GT(uv.x, 0.2);
    EXPECT_FALSE(line.empty());
}

TEST(TestPatternGrid, CountsEveryProjectorInParallelAgainstTheSmallestLimit) {
    // Each projector sees about a third of the full grid; only the smallest limit matters.
    ThreeProjectors wide({100000, 100000, 100000});
    UVList line, interior;
    AlignmentTestPattern::determineProjectorCentricUVGridPoints(wide.poses, 8, {1000, 1000}, 1, line, interior);
    // The lists hold the markers of the whole screen, not those of one projector, so with generous
    // limits the full grid comes back.
    EXPECT_EQ(line.size() + interior.size(), 2145u);

    // The middle one sees about 715 markers of the full grid and about 187 without the fine dots.
    ThreeProjectors tight({100000, 561, 100000});
    line.clear();
    interior.clear();
    AlignmentTestPattern::determineProjectorCentricUVGridPoints(tight.poses, 8, {1000, 1000}, 1, line, interior);
    EXPECT_EQ(line.size() + interior.size(), 561u);

    // The last one (u from 2/3 to 1) holds 10: of the 9 x 5 corners it sees 15, of the 5 x 3 it sees 6.
    ThreeProjectors tighter({100000, 100000, 10});
    line.clear();
    interior.clear();
    AlignmentTestPattern::determineProjectorCentricUVGridPoints(tighter.poses, 8, {1000, 1000}, 1, line, interior);
    // Six visible corners fit the limit of 10, and the pass that achieves this leaves 5 x 3 = 15
    // corners for all three projectors together.
    EXPECT_EQ(line.size(), 15u);
    EXPECT_TRUE(interior.empty());

    // No poses, or a screen without UV: nothing, and the lists stay as they were.
    UVList kept{{7, 7}};
    AlignmentTestPattern::determineProjectorCentricUVGridPoints({}, 8, {1000, 1000}, 1, kept, interior);
    EXPECT_EQ(kept, (UVList{{7, 7}}));
}
