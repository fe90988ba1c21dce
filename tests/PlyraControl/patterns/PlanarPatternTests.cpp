/*
 * Checks the line patterns for projectors that each show one rectangular cell of a common canvas.
 * Canvas positions from 0 to 1 are converted into pixels of the cell, and whatever falls outside
 * the picture is dropped. One group of tests draws evenly spaced canvas lines, the other the
 * outlines of neighbouring cells plus a border. The recorded calls are compared in order, starting
 * with the clears and ending with the flush on devices that have a user pattern.
 */
#include "PlyraControl/patterns/AlignmentTestPattern.h"
#include "PatternTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using PatternTest::callsOf;
using PatternTest::FakeInterface;
using PatternTest::makeDevice;
using Strings = std::vector<std::wstring>;

namespace {

const wchar_t kClearUser[] = L"UserTestPatternInterface::clearUserTestPattern(false)";
const wchar_t kFlushUser[] = L"UserTestPatternInterface::flushUserTestPattern(false)";

}  // namespace

TEST(PlanarTestPattern, DrawsTheCanvasLinesThatFallIntoTheCell) {
    auto device = makeDevice({FakeInterface::TestPattern, FakeInterface::UserTestPattern});
    // Canvas lines at 0, 0.25, 0.5, 0.75, 1 give x = -1918, -959 (both skipped), 0, 960, 1919.
    AlignmentTestPattern::drawPlanarTestPattern({0.5, 0, 1, 1}, device.get(), {1, 2, 3}, {1920, 1080}, {5, 1}, 3);
    // A canvas position p becomes (p - 0.5) / 0.5 * 1919, rounded to a pixel: 0.75 gives 959.5 and
    // so 960. Five vertical lines were asked for and three are visible; a count of 1 yields no
    // horizontal line.
    const Strings expected = {
        kClearUser,
        kClearUser,
        L"TestPatternInterface::setInternalTestPattern(3)",
        L"UserTestPatternInterface::drawLines(0, 0, 0, 1079, 1, 2, 3)",
        L"UserTestPatternInterface::drawLines(960, 0, 960, 1079, 1, 2, 3)",
        L"UserTestPatternInterface::drawLines(1919, 0, 1919, 1079, 1, 2, 3)",
        kFlushUser,
    };
    EXPECT_EQ(callsOf(*device), expected);
}

TEST(PlanarTestPattern, SkipsDirectionsWithoutPositions) {
    struct Case {
        const char* name;
        PlanarBlendPosition cell;
        Point<int, 2> counts;
        Strings lines;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A direction needs at least two lines and a cell with a real, non-zero extent. The two
    // directions are judged separately, so the zero-width cell still gets its horizontal lines.
    // The last case has NaN in its width and zero height and therefore loses both.
    const Case cases[] = {
        {"one line and none", {0, 0, 1, 1}, {1, 0}, {}},
        {"negative counts", {0, 0, 1, 1}, {-3, -1}, {}},
        {"zero-width cell",
         {0.5, 0, 0.5, 1},
         {3, 2},
         {L"UserTestPatternInterface::drawLines(0, 0, 99, 0, 7, 7, 7)",
          L"UserTestPatternInterface::drawLines(0, 49, 99, 49, 7, 7, 7)"}},
        {"not a number", {nan, 0, 1, 0}, {2, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = makeDevice({FakeInterface::UserTestPattern});
        AlignmentTestPattern::drawPlanarTestPattern(c.cell, device.get(), {7, 7, 7}, {100, 50}, c.counts, 0);
        Strings expected = {kClearUser, kClearUser};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        // The flush is sent even when no line was drawn, so the cleared picture still reaches the
        // device.
        expected.push_back(kFlushUser);
        EXPECT_EQ(callsOf(*device), expected);
    }
}

TEST(PlanarTestPattern, AGridDeviceGetsThePositionsInOneColour) {
    auto device = makeDevice({FakeInterface::Grid});
    AlignmentTestPattern::drawPlanarTestPattern({0, 0, 1, 1}, device.get(), {4, 5, 6}, {100, 50}, {3, 3}, 0);
    // Three positions per direction are numbered in one sequence: the vertical lines start at 0
    // and the horizontal ones at 3, which matches the ranges 0 to 2 and 3 to 5. The mode is set to
    // 0 before the lines change and to 2 once they are complete.
    const Strings expected = {
        L"GridTestPatternInterface::setMode(0)",
        L"GridTestPatternInterface::setLineColor(4, 5, 6)",
        L"GridTestPatternInterface::setLines(0, [0 50 99])",
        L"GridTestPatternInterface::setLines(3, [0 25 49])",
        L"GridTestPatternInterface::setRange(0, 2, 3, 5)",
        L"GridTestPatternInterface::setMode(2)",
    };
    EXPECT_EQ(callsOf(*device), expected);
}

TEST(PlanarOutlines, DrawOnlyTheNeighbourEdgesInsideThePictureInTheRotatedColour) {
    auto device = makeDevice({FakeInterface::UserTestPattern, FakeInterface::ProjectorBlock});
    const PlanarBlendPosition own{0, 0, 0.55, 1};
    // Three neighbours are passed but only one yields a line: the exact copy of the own cell and
    // the one that differs by 1e-9 add nothing. The line stands at 0.45 / 0.55 * 1919, about 1570,
    // and its colour is the given one moved round by one channel.
    AlignmentTestPattern::drawPlanarOutlines(own, {own, {0.45, 0, 1, 1}, {0, 0, 0.55 + 1e-9, 1}}, device.get(),
                                             {10, 20, 30}, {1920, 1080}, 2);
    const Strings expected = {
        kClearUser,
        kClearUser,
        L"ProjectorBlockPatternInterface::setPatternMode(2)",
        L"UserTestPatternInterface::drawLines(1570, 0, 1570, 1079, 20, 30, 10)",
        L"UserTestPatternInterface::drawLines(0, 0, 1919, 0, 10, 20, 30)",
        L"UserTestPatternInterface::drawLines(0, 0, 0, 1079, 10, 20, 30)",
        L"UserTestPatternInterface::drawLines(1919, 0, 1919, 1079, 10, 20, 30)",
        L"UserTestPatternInterface::drawLines(0, 1079, 1919, 1079, 10, 20, 30)",
        kFlushUser,
    };
    EXPECT_EQ(callsOf(*device), expected);
}

TEST(PlanarOutlines, AnInnerCellShowsAllFourEdgesAndADegenerateOwnCellOnlyTheBorder) {
    auto device = makeDevice({FakeInterface::UserTestPattern});
    AlignmentTestPattern::drawPlanarOutlines({0, 0, 1, 1}, {{0.25, 0.5, 0.75, 1.5}}, device.get(), {0, 255, 0},
                                             {100, 10}, 0);
    // The neighbour ends at 1.5, below the picture, so its bottom edge is left out and its side
    // edges are cut at row 9. The four border lines follow in the unrotated colour.
    const Strings expected = {
        kClearUser,
        kClearUser,
        L"UserTestPatternInterface::drawLines(25, 5, 25, 9, 255, 0, 0)",
        L"UserTestPatternInterface::drawLines(74, 5, 74, 9, 255, 0, 0)",
        L"UserTestPatternInterface::drawLines(25, 5, 74, 5, 255, 0, 0)",
        L"UserTestPatternInterface::drawLines(0, 0, 99, 0, 0, 255, 0)",
        L"UserTestPatternInterface::drawLines(0, 0, 0, 9, 0, 255, 0)",
        L"UserTestPatternInterface::drawLines(99, 0, 99, 9, 0, 255, 0)",
        L"UserTestPatternInterface::drawLines(0, 9, 99, 9, 0, 255, 0)",
        kFlushUser,
    };
    EXPECT_EQ(callsOf(*device), expected);

    auto degenerate = makeDevice({FakeInterface::UserTestPattern});
    AlignmentTestPattern::drawPlanarOutlines({0.5, 0, 0.5, 1}, {{0, 0, 1, 1}}, degenerate.get(), {1, 2, 3}, {100, 10},
                                             0);
    // Two clears, four border lines and the flush. A cell without width offers no scale for
    // placing the neighbour, so no neighbour edge is drawn.
    EXPECT_EQ(callsOf(*degenerate).size(), 2u + 4u + 1u);
}
