/*
 * Checks which calls the pattern drawers make on a projector device and what they compute before
 * making them. A fake device offers a chosen list of interfaces and records calls as text, so a
 * test can compare both the calls and their order. BoxDrawer and LineDrawer collect shapes first
 * and send them on draw, picking an interface by what the device offers. The cutting of blocks,
 * the choice of colour index and the clipping of lines are also tested directly, without a device.
 * AlignmentTestPattern is tested for the interface it asks or sets up.
 */
#include "PlyraControl/patterns/AlignmentTestPattern.h"
#include "PlyraControl/patterns/BoxDrawer.h"
#include "PlyraControl/patterns/LineDrawer.h"
#include "PatternTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using PatternTest::callsOf;
using PatternTest::FakeInterface;
using PatternTest::makeDevice;
using Strings = std::vector<std::wstring>;

// The box gives three columns, 256, 256 and 88 wide, and three rows, 128, 128 and 44 high. That
// makes nine tiles, numbered 0 to 8. The last column starts at 512 and has the extent 88 - 1 = 87.
TEST(BoxDrawer, ABigBoxGoesToABlockDeviceAsTilesOfAtMost256By128) {
    auto device = makeDevice({FakeInterface::PreWarpBlock});
    BoxDrawer drawer;
    // Centre (300, 150), 600 x 300: the block starts at (0, 0).
    drawer.addBoxes({{300, 150}}, {600, 300}, {255, 255, 255});
    drawer.draw(device.get());
    // Sorted by left, then top; extents are width - 1 and height - 1; white is index 7.
    const Strings expected = {
        L"PreWarpBlockPatternInterface::setDisplayMode(0)",
        L"PreWarpBlockPatternInterface::clearArbitraryBlocks()",
        L"PreWarpBlockPatternInterface::setArbitraryBlocks(0, [(0,0)(255,127):7 (0,128)(255,127):7 "
        L"(0,256)(255,43):7 (256,0)(255,127):7 (256,128)(255,127):7 (256,256)(255,43):7 (512,0)(87,127):7 "
        L"(512,128)(87,127):7 (512,256)(87,43):7])",
        L"PreWarpBlockPatternInterface::setArbitraryBlockRange(0, 8)",
        L"PreWarpBlockPatternInterface::setGapColor(8)",
        L"PreWarpBlockPatternInterface::setPatternMode(2)",
        L"PreWarpBlockPatternInterface::setDisplayMode(3)",
        L"PreWarpBlockPatternInterface::flushCommandQueue(false)",
    };
    // The whole list is compared, so the order counts: the display mode is set to 0 and the old
    // blocks are cleared before the new ones are sent, and the flush comes last.
    EXPECT_EQ(callsOf(*device), expected);
}

TEST(BoxDrawer, BreakingBlocksKeepsEachSourceFollowedByItsTilesRowByRow) {
    using Block = BoxDrawer::Block;
    std::vector<Block> blocks = {{{0, 0}, {600, 300}, 3}, {{1000, 5}, {10, 10}, 1}};
    // The list is changed in place. Tiles come out row by row here, while draw sends them sorted
    // by left edge first. The small block fits within 256 by 128, so it stays whole and keeps its
    // place after the tiles of the block before it.
    BoxDrawer::breakBigBlocks(blocks, 256, 128);
    const std::vector<Block> expected = {
        {{0, 0}, {256, 128}, 3},     {{256, 0}, {256, 128}, 3},  {{512, 0}, {88, 128}, 3}, {{0, 128}, {256, 128}, 3},
        {{256, 128}, {256, 128}, 3}, {{512, 128}, {88, 128}, 3}, {{0, 256}, {256, 44}, 3}, {{256, 256}, {256, 44}, 3},
        {{512, 256}, {88, 44}, 3},   {{1000, 5}, {10, 10}, 1},
    };
    // The sizes must match before the loop, which indexes both lists by the same number.
    ASSERT_EQ(blocks.size(), expected.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blocks[i].corner, expected[i].corner);
        EXPECT_EQ(blocks[i].extent, expected[i].extent);
        EXPECT_EQ(blocks[i].colour, expected[i].colour);
    }
}

TEST(BoxDrawer, PaletteIndexCountsAComponentOnlyAbove128) {
    struct Case {
        Point<int, 3> colour;
        int index;
    };
    // Red counts 4, green 2 and blue 1. So (200, 128, 129) gives 4 + 0 + 1 = 5, as 128 itself does
    // not count, and (0, 129, 255) gives 2 + 1 = 3.
    const Case cases[] = {{{200, 128, 129}, 5}, {{0, 0, 0}, 0},     {{128, 128, 128}, 0},
                          {{255, 255, 0}, 6},   {{0, 129, 255}, 3}, {{255, 255, 255}, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(BoxDrawer::colourIndex(c.colour), c.index);
    }
    auto device = makeDevice({FakeInterface::PreWarpBlock});
    BoxDrawer drawer;
    drawer.addBoxes({{10, 10}}, 4, 4, 200, 128, 129);
    drawer.draw(device.get());
    // The blocks are the third call, after the display mode and the clearing. A 4 x 4 box centred
    // on (10, 10) starts at 10 - 2 = 8 and has the extent 4 - 1 = 3.
    EXPECT_EQ(callsOf(*device).at(2), L"PreWarpBlockPatternInterface::setArbitraryBlocks(0, [(8,8)(3,3):5])");
}

TEST(BoxDrawer, ABoxBehindKeepsOnlyThePartsThatEarlierBoxesLeaveFree) {
    BoxDrawer drawer;
    drawer.addBoxes({{20, 20}}, {4, 4}, {1, 1, 1});
    drawer.addBoxBehind({20, 20}, {10, 10}, {9, 9, 9});
    // The 10 x 10 box spans 15..24, the 4 x 4 one 18..21.
    const auto& groups = drawer.groups();
    // Group 0 is the small box added first, and the four pieces of the box behind follow it. The
    // loop therefore reads from index 1.
    ASSERT_EQ(groups.size(), 5u);
    struct Piece {
        Point<int, 2> centre, size;
    };
    // The bands above and below take the full width of 10, and the side pieces fill just the rows
    // 18 to 21 between them. The upper band covers rows 15 to 17, so its centre is (20, 16) and
    // its size 10 x 3.
    const Piece pieces[] = {{{20, 16}, {10, 3}}, {{16, 20}, {3, 4}}, {{23, 20}, {3, 4}}, {{20, 23}, {10, 3}}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& group = groups[static_cast<size_t>(i) + 1];
        ASSERT_EQ(group.positions.size(), 1u);
        EXPECT_EQ(group.positions[0], pieces[i].centre);
        EXPECT_EQ(group.size, pieces[i].size);
        EXPECT_EQ(group.colour, (Point<int, 3>(9, 9, 9)));
    }

    // The second box spans 0 to 9 and lies wholly under the first, so nothing of it is left and no
    // group is added.
    BoxDrawer covered;
    covered.addBoxes({{0, 0}}, {100, 100}, {1, 1, 1});
    covered.addBoxBehind({5, 5}, {10, 10}, {2, 2, 2});
    EXPECT_EQ(covered.groups().size(), 1u);
}

TEST(BoxDrawer, DrawsClearsAndWritesTextThroughTheInterfaceEachPrefers) {
    // With both interfaces on offer, draw goes to the user test pattern, while drawText and clear
    // go to the identify pattern. The three calls share one record, so their order is checked as
    // well.
    auto both = makeDevice({FakeInterface::IdentifyProjector, FakeInterface::UserTestPattern});
    BoxDrawer drawer;
    drawer.addBoxes({{1, 2}, {3, 4}}, {5, 6}, {7, 8, 9});
    drawer.draw(both.get());
    drawer.drawText(both.get());
    BoxDrawer::clear(both.get());
    const Strings expected = {
        L"UserTestPatternInterface::drawBoxes([(1,2) (3,4)], 5, 6, 7, 8, 9)",
        L"UserTestPatternInterface::flushUserTestPattern(false)",
        L"IdentifyProjectorTestPatternInterface::identifyProjector([(1,2) (3,4)], 5, 6, 7, 8, 9)",
        L"IdentifyProjectorTestPatternInterface::flushIdentifyTestPattern()",
        L"IdentifyProjectorTestPatternInterface::clearIdentifyTestPattern()",
    };
    EXPECT_EQ(callsOf(*both), expected);

    // Without an identify interface, clear falls back to the user test pattern, and it leaves the
    // block interface untouched even though the device has one.
    auto user = makeDevice({FakeInterface::UserTestPattern, FakeInterface::PreWarpBlock});
    BoxDrawer::clear(user.get());
    EXPECT_EQ(callsOf(*user), Strings{L"UserTestPatternInterface::clearUserTestPattern(false)"});

    auto blocks = makeDevice({FakeInterface::PreWarpBlock});
    BoxDrawer::clear(blocks.get());
    EXPECT_EQ(callsOf(*blocks), (Strings{L"PreWarpBlockPatternInterface::setDisplayMode(0)",
                                         L"PreWarpBlockPatternInterface::clearArbitraryBlocks()"}));

    // An identify-only device is not drawn on by draw; a device without box interfaces never.
    auto identify = makeDevice({FakeInterface::IdentifyProjector});
    // The drawer still holds the two boxes from above, so an empty record comes from the missing
    // interfaces and not from a lack of boxes.
    drawer.draw(identify.get());
    EXPECT_TRUE(callsOf(*identify).empty());
    auto bare = makeDevice({FakeInterface::Grid, FakeInterface::TestPattern});
    drawer.draw(bare.get());
    drawer.drawText(bare.get());
    BoxDrawer::clear(bare.get());
    EXPECT_TRUE(callsOf(*bare).empty());
}

TEST(LineDrawer, ClipsToThePictureAndRejectsWhatMissesIt) {
    // Clipping needs the picture size alone, so no device is given. A picture of 100 x 100 allows
    // coordinates from 0 to 99.
    const LineDrawer drawer(nullptr, {100, 100});
    struct Case {
        const char* name;
        double in[4];
        bool accepted;
        double out[4];
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A rejected line must keep its ends as they were, so those cases repeat the input as output.
    // The line from (-50, 50) to (50, -50) meets the picture at (0, 0) alone and is accepted as a
    // single point, while the one from (-20, 10) to (10, -20) runs along x + y = -10 and misses
    // it.
    const Case cases[] = {
        {"through the picture", {-10, 50, 110, 50}, true, {0, 50, 99, 50}},
        {"both ends left", {-10, 5, -1, 90}, false, {-10, 5, -1, 90}},
        {"both ends below", {5, 100, 90, 250}, false, {5, 100, 90, 250}},
        {"inside", {1, 2, 3, 4}, true, {1, 2, 3, 4}},
        {"diagonal through a corner", {-50, 50, 50, -50}, true, {0, 0, 0, 0}},
        {"passes outside a corner", {-20, 10, 10, -20}, false, {-20, 10, 10, -20}},
        {"vertical from above", {10, -100, 10, 200}, true, {10, 0, 10, 99}},
        {"half-way diagonal", {50, 50, 150, 150}, true, {50, 50, 99, 99}},
        {"not a number", {nan, 0, 5, 5}, false, {nan, 0, 5, 5}},
        {"infinite", {0, 0, inf, 5}, false, {0, 0, inf, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // clip changes its arguments in place, so it gets a copy and the case itself stays intact.
        double v[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        EXPECT_EQ(drawer.clip(v[0], v[1], v[2], v[3]), c.accepted);
        for (int i = 0; i < 4; ++i) {
            // NaN is unequal even to itself, and the difference of two infinities is NaN, so
            // neither can go through the comparison with a tolerance.
            if (std::isnan(c.out[i])) {
                EXPECT_TRUE(std::isnan(v[i]));
            } else if (std::isinf(c.out[i])) {
                EXPECT_EQ(v[i], c.out[i]);
            } else {
                EXPECT_NEAR(v[i], c.out[i], 1e-9) << i;
            }
            if (c.accepted) {
                // The bounds are checked without a tolerance: a value such as -1e-10 would pass
                // the comparison above but is still outside the picture.
                EXPECT_TRUE(v[i] >= 0.0 && v[i] <= 99.0) << i;
            }
        }
    }
    // Far-away ends lose precision but never leave the picture, so the int conversion is safe.
    double hx1 = -1e300, hy1 = 50, hx2 = 1e300, hy2 = 50;
    ASSERT_TRUE(drawer.clip(hx1, hy1, hx2, hy2));
    for (double v : {hx1, hy1, hx2, hy2})
        EXPECT_TRUE(v >= 0.0 && v <= 99.0) << v;
    // A picture of size zero has no valid coordinate, so every line is refused.
    double x1 = 1, y1 = 1, x2 = 2, y2 = 2;
    EXPECT_FALSE(LineDrawer(nullptr, {0, 0}).clip(x1, y1, x2, y2));
}

TEST(LineDrawer, AddingDoublesClipsAndTruncatesWhileIntsStandAsGiven) {
    LineDrawer drawer(nullptr, {100, 100});
    // Arguments of type double choose the overload that clips. The line is cut to x from 0 to 99,
    // and 50.7 becomes 50, not 51.
    drawer.addLine(-10.0, 50.7, 110.0, 50.7, {1, 2, 3});
    // This line lies wholly to the left of the picture and is dropped, which is why two lines are
    // stored and not three.
    drawer.addLine(-10.0, 5.0, -1.0, 90.0, {1, 2, 3});
    // Arguments of type int choose the overload that stores the ends unchanged, even far outside
    // the picture.
    drawer.addLine(-500, -500, 500, 500, 4, 5, 6);
    ASSERT_EQ(drawer.lines().size(), 2u);
    const auto& clipped = drawer.lines()[0];
    EXPECT_EQ((std::vector<int>{clipped.x1, clipped.y1, clipped.x2, clipped.y2}), (std::vector<int>{0, 50, 99, 50}));
    const auto& raw = drawer.lines()[1];
    EXPECT_EQ((std::vector<int>{raw.x1, raw.y1, raw.x2, raw.y2, raw.red, raw.green, raw.blue}),
              (std::vector<int>{-500, -500, 500, 500, 4, 5, 6}));
}

TEST(LineDrawer, AGridDeviceGetsSortedUniquePositionsInTheLastLinesColour) {
    auto device = makeDevice({FakeInterface::Grid});
    LineDrawer drawer(device.get(), {100, 100});
    drawer.addLine(5, 0, 5, 99, 1, 1, 1);
    drawer.addLine(0, 40, 99, 40, 2, 2, 2);
    // A second vertical line at x = 5 adds no new position, so 5 is sent once. The positions of
    // the horizontal lines, added as 40 and then 7, are sent in rising order.
    drawer.addLine(5, 10, 5, 20, 3, 3, 3);
    drawer.addLine(0, 0, 99, 99, 4, 4, 4);  // diagonal: not sent
    drawer.addLine(0, 7, 10, 7, 5, 6, 7);
    // Clearing does not drop the lines collected so far: the draw after it still sends them.
    drawer.clear();
    drawer.draw();
    const Strings expected = {
        L"GridTestPatternInterface::setMode(0)",           L"GridTestPatternInterface::setLineColor(5, 6, 7)",
        L"GridTestPatternInterface::setLines(0, [5])",     L"GridTestPatternInterface::setLines(1, [7 40])",
        L"GridTestPatternInterface::setRange(0, 0, 1, 2)", L"GridTestPatternInterface::setMode(2)",
    };
    EXPECT_EQ(callsOf(*device), expected);

    // With no lines collected, draw leaves the grid device alone.
    auto empty = makeDevice({FakeInterface::Grid});
    LineDrawer(empty.get(), {100, 100}).draw();
    EXPECT_TRUE(callsOf(*empty).empty());
}

TEST(LineDrawer, AUserDeviceGetsEveryLineThenOneFlush) {
    // The device offers the grid as well, but the user test pattern is preferred. It can take free
    // lines with a colour of their own, so they are sent one by one in the order they were added.
    auto device = makeDevice({FakeInterface::UserTestPattern, FakeInterface::Grid});
    LineDrawer drawer(device.get(), {100, 100});
    drawer.addLine(1, 2, 3, 4, 5, 6, 7);
    drawer.addLine(0, 0, 0, 99, 0, 255, 0);
    drawer.clear();
    drawer.draw();
    const Strings expected = {
        L"UserTestPatternInterface::clearUserTestPattern(false)",
        L"UserTestPatternInterface::drawLines(1, 2, 3, 4, 5, 6, 7)",
        L"UserTestPatternInterface::drawLines(0, 0, 0, 99, 0, 255, 0)",
        L"UserTestPatternInterface::flushUserTestPattern(false)",
    };
    EXPECT_EQ(callsOf(*device), expected);
}

TEST(AlignmentTestPattern, BoxLimitComesFromTheUserPatternElseTheBlocksElse1024) {
    auto user = makeDevice({FakeInterface::UserTestPattern, FakeInterface::PreWarpBlock});
    // The two limits are scripted with different numbers, so the result shows which interface was
    // used: 300 from the user pattern here, 20 from the blocks when they stand alone.
    user->script(L"UserTestPatternInterface", L"getBoxLimit").returns(300u);
    user->script(L"PreWarpBlockPatternInterface", L"getArbitraryBlockLimit").returns(20);
    EXPECT_EQ(AlignmentTestPattern::getBoxLimit(user.get()), 300u);

    auto blocks = makeDevice({FakeInterface::PreWarpBlock});
    blocks->script(L"PreWarpBlockPatternInterface", L"getArbitraryBlockLimit").returns(20);
    EXPECT_EQ(AlignmentTestPattern::getBoxLimit(blocks.get()), 20u);

    auto neither = makeDevice({FakeInterface::Grid, FakeInterface::IdentifyProjector});
    EXPECT_EQ(AlignmentTestPattern::getBoxLimit(neither.get()), 1024u);
    // The fallback of 1024 is returned without a call to the device.
    EXPECT_TRUE(callsOf(*neither).empty());
}

TEST(AlignmentTestPattern, PreparingSelectsThePatternAndTheBlockModeWhereOffered) {
    // The pattern number is passed on to the test pattern interface, and the block mode is set
    // after it.
    auto both = makeDevice({FakeInterface::TestPattern, FakeInterface::ProjectorBlock});
    AlignmentTestPattern::prepareToDrawTestPattern(both.get(), 7);
    EXPECT_EQ(callsOf(*both), (Strings{L"TestPatternInterface::setInternalTestPattern(7)",
                                       L"ProjectorBlockPatternInterface::setPatternMode(2)"}));
    // Without a test pattern interface the number 7 goes nowhere, but the projector blocks are
    // still set to their mode. The pre-warp blocks get no call, although the device offers them.
    auto blocksOnly = makeDevice({FakeInterface::ProjectorBlock, FakeInterface::PreWarpBlock});
    AlignmentTestPattern::prepareToDrawTestPattern(blocksOnly.get(), 7);
    EXPECT_EQ(callsOf(*blocksOnly), Strings{L"ProjectorBlockPatternInterface::setPatternMode(2)"});
}
