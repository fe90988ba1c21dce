/*
 * Pins down which pixels and runs the drawing helpers report, in which order and with what
 * coverage, and how the channel swap treats different sample sizes. The helpers paint nothing
 * themselves: they hand each pixel or run to a callback, and the tests collect these calls in a
 * vector and compare it whole, so a changed order fails as much as a changed pixel. Coverages are
 * compared exactly, without a tolerance.
 */
#include "DeviceManager/Tessaly/image/RasterHelpers.h"
#include "DeviceManager/Tessaly/image/SwappedChannels.h"

#include <gtest/gtest.h>
#include <functional>
#include <tuple>
#include <vector>

namespace {

using Halvane::PixelCallback;
using Halvane::SpanCallback;
using Visit = std::tuple<int, int, double>;
using Span = std::tuple<int, int, int, bool>;

// The callback keeps a pointer to this recorder, so the recorder must stay in place and outlive
// each use of the callback.
struct Recorder {
    std::vector<Visit> visits;
    PixelCallback callback() {
        return [this](Point<int, 2> p, double coverage) { visits.emplace_back(p.x, p.y, coverage); };
    }
};

// Collects the runs in the order they are reported; the callback is used only during the call, so
// capturing the local vector by reference is enough.
std::vector<Span> spans(int w, int h, int cw, int ch, int px, int py) {
    std::vector<Span> result;
    Halvane::checkerboardSpans(w, h, cw, ch, px, py, [&](int x, int y, int length, bool colour) {
        result.emplace_back(x, y, length, colour);
    });
    return result;
}

TEST(RasterHelpers, SoftBoxOfOnePixelVisitsTheCentreOnly) {
    Recorder r;
    Halvane::drawSoftBox({5, 7}, 1.0, 1.0, r.callback(), 1.0);
    EXPECT_EQ(r.visits, (std::vector<Visit>{{5, 7, 1.0}}));
}

// A width of 2 is one full pixel plus half a pixel on either side. With an edge weight of 0.5 the
// rim gets 0.5 × 0.5 = 0.25. When both directions have a rim, a corner gets the product of the
// two, and the order is centre, sides, corners.
TEST(RasterHelpers, SoftBoxOfEvenWidthGetsAHalfRimScaledByTheEdgeWeight) {
    Recorder r;
    Halvane::drawSoftBox({5, 7}, 2.0, 1.0, r.callback(), 0.5);
    EXPECT_EQ(r.visits, (std::vector<Visit>{{5, 7, 1.0}, {4, 7, 0.25}, {6, 7, 0.25}}));

    Recorder both;
    Halvane::drawSoftBox({0, 0}, 2.0, 2.0, both.callback(), 1.0);
    const std::vector<Visit> expected = {{0, 0, 1.0},    {-1, 0, 0.5},  {1, 0, 0.5},   {0, -1, 0.5}, {0, 1, 0.5},
                                         {-1, -1, 0.25}, {1, -1, 0.25}, {-1, 1, 0.25}, {1, 1, 0.25}};
    EXPECT_EQ(both.visits, expected);
}

TEST(RasterHelpers, SoftBoxOfOddWidthHasNoRimAndAnEmptyBoxVisitsNothing) {
    Recorder r;
    Halvane::drawSoftBox({1, 1}, 3.0, 1.0, r.callback(), 1.0);
    EXPECT_EQ(r.visits, (std::vector<Visit>{{0, 1, 1.0}, {1, 1, 1.0}, {2, 1, 1.0}}));
    Recorder empty;
    // One side below a whole pixel is enough to draw nothing, whatever the other side measures.
    Halvane::drawSoftBox({1, 1}, 0.0, 4.0, empty.callback(), 1.0);
    Halvane::drawSoftBox({1, 1}, 4.0, 0.5, empty.callback(), 1.0);
    EXPECT_TRUE(empty.visits.empty());
}

TEST(RasterHelpers, LineVisitsABoxPerPixelTheFirstWithoutRim) {
    // A width of 2 gives each box a rim of 0.5 × its weight, so the weights show in the visits.
    Recorder r;
    // With a weight of 0.8 the sides get 0.5 × 0.8 = 0.4 and the corners 0.4 × 0.4 = 0.16, so the
    // coverage alone tells the three kinds of visit apart.
    Halvane::drawLine(1, {0, 0}, {3, 0}, 2.0, r.callback(), 0.8);
    std::vector<int> centres;
    int sides = 0, corners = 0, other = 0;
    for (const auto& [x, y, coverage] : r.visits) {
        if (coverage == 1.0)
            centres.push_back(x);
        else if (coverage == 0.5 * 0.8)
            ++sides;
        else if (coverage == 0.4 * 0.4)
            ++corners;
        else
            ++other;
    }
    EXPECT_EQ(centres, (std::vector<int>{0, 1, 2, 3}));
    // The first box has no rim (weight 0); each of the later three has four sides and four corners.
    EXPECT_EQ(sides, 3 * 4);
    EXPECT_EQ(corners, 3 * 4);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(r.visits.front(), (Visit{0, 0, 1.0}));
    // The second visit is already the next centre, so a rim of weight 0 is left out and not
    // reported with coverage 0.
    EXPECT_EQ(r.visits[1], (Visit{1, 0, 1.0}));
}

TEST(RasterHelpers, SteepAndBackwardLinesAndAPointLine) {
    Recorder steep;
    // The line is longer in y, so it takes one box per row, four in all, walking from the start
    // point towards smaller y. The ideal x values 0, 0.33, 0.67 and 1 round to 0, 0, 1 and 1.
    Halvane::drawLine(1, {0, 3}, {1, 0}, 1.0, steep.callback(), 1.0);
    const std::vector<Visit> expectedSteep = {{0, 3, 1.0}, {0, 2, 1.0}, {1, 1, 1.0}, {1, 0, 1.0}};
    EXPECT_EQ(steep.visits, expectedSteep);

    Recorder point;
    Halvane::drawLine(4, {2, 2}, {2, 2}, 1.0, point.callback(), 1.0);
    EXPECT_EQ(point.visits, (std::vector<Visit>{{2, 2, 1.0}}));
}

TEST(RasterHelpers, FillBoxCoversTheBoxRowByRow) {
    Recorder r;
    // The box starts at the centre less half the size, rounded down: x from 1 - 1 = 0 for width 3,
    // y from 1 - 1 = 0 for height 2. The even height therefore has its extra row above the centre.
    Halvane::fillBox({1, 1}, 3, 2, r.callback(), 0.5);
    const std::vector<Visit> expected = {{0, 0, 0.5}, {1, 0, 0.5}, {2, 0, 0.5}, {0, 1, 0.5}, {1, 1, 0.5}, {2, 1, 0.5}};
    EXPECT_EQ(r.visits, expected);
}

TEST(RasterHelpers, EmptyCallbackThrows) {
    // The box needs at least one pixel here, because the exception comes from calling the empty
    // function.
    EXPECT_THROW(Halvane::fillBox({0, 0}, 1, 1, PixelCallback(), 1.0), std::bad_function_call);
}

struct CheckerCase {
    const char* what;
    // Size of the area, size of a cell and phase, each as x then y; the sign of a cell size
    // chooses the starting colour.
    int w, h, cw, ch, px, py;
    std::vector<Span> expected;
};

TEST(RasterHelpers, CheckerboardReportsRunsRowByRow) {
    // The phase shifts the pattern to the left or up: with cells 2 wide and a phase of 1, the
    // first run has 1 pixel left and the next ones 2. A cut-off cell at the right edge gives a
    // shorter run, and a cell size of 0 gives no runs at all.
    const CheckerCase cases[] = {
        {"plain", 4, 2, 2, 1, 0, 0, {{0, 0, 2, true}, {2, 0, 2, false}, {0, 1, 2, false}, {2, 1, 2, true}}},
        {"negative width starts dark", 4, 1, -2, 1, 0, 0, {{0, 0, 2, false}, {2, 0, 2, true}}},
        {"negative height flips rows", 2, 2, 2, -1, 0, 0, {{0, 0, 2, false}, {0, 1, 2, true}}},
        {"horizontal phase", 5, 1, 2, 1, 1, 0, {{0, 0, 1, true}, {1, 0, 2, false}, {3, 0, 2, true}}},
        {"vertical phase", 1, 3, 1, 2, 0, 1, {{0, 0, 1, true}, {0, 1, 1, false}, {0, 2, 1, false}}},
        {"remainder", 3, 1, 2, 1, 0, 0, {{0, 0, 2, true}, {2, 0, 1, false}}},
        {"zero cell", 4, 4, 0, 1, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(spans(c.w, c.h, c.cw, c.ch, c.px, c.py), c.expected);
    }
}

TEST(RasterHelpers, CheckerboardRowsCoverTheWidthWithoutGaps) {
    // The phases include a negative one and some larger than the cell, such as 11 with cells 4
    // wide, so they must be wrapped into the pattern.
    for (int px : {-7, 0, 3, 11})
        for (int cw : {1, 3, -4}) {
            int expectedX = 0, row = 0;
            for (const auto& [x, y, length, colour] : spans(13, 5, cw, 2, px, 1)) {
                // A new y closes the row before it, which must have reached the full width of 13.
                if (y != row) {
                    EXPECT_EQ(expectedX, 13);
                    row = y;
                    expectedX = 0;
                }
                EXPECT_EQ(x, expectedX);
                EXPECT_GT(length, 0);
                expectedX += length;
            }
            // No later row closes the last one, so it is checked after the loop; row 4 also proves
            // that all five rows came.
            EXPECT_EQ(row, 4);
            EXPECT_EQ(expectedX, 13);
        }
}

TEST(SwappedChannels, ExchangesFirstAndThirdChannelByItsSampleSize) {
    const std::uint8_t rgba8[] = {1, 2, 3, 4, 5, 6, 7, 8};
    image_t a = Halvane::imageFromSwappedChannels(RGBA_8, 2, 1, rgba8);
    ASSERT_TRUE(a.hasPixels());
    EXPECT_EQ(std::vector<std::uint8_t>(a.pixels(), a.pixels() + 8),
              (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));

    const std::uint8_t rgb16[] = {1, 2, 3, 4, 5, 6};
    // Samples of 16 bits move as pairs: 1, 2 and 5, 6 change places, while the two bytes within
    // each keep their order.
    image_t b = Halvane::imageFromSwappedChannels(RGB_16, 1, 1, rgb16);
    EXPECT_EQ(std::vector<std::uint8_t>(b.pixels(), b.pixels() + 6), (std::vector<std::uint8_t>{5, 6, 3, 4, 1, 2}));

    const std::uint8_t grey[] = {9, 8, 7};
    // A single channel has nothing to exchange, so the bytes come back as they were.
    image_t c = Halvane::imageFromSwappedChannels(GREY_8, 3, 1, grey);
    EXPECT_EQ(std::vector<std::uint8_t>(c.pixels(), c.pixels() + 3), (std::vector<std::uint8_t>{9, 8, 7}));
}

}  // namespace
