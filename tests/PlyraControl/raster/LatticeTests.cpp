/*
 * Checks a padded, strided store of doubles and a scaler that shows such a store at a changeable
 * grid size. The lattice tests address cells and padding directly and count what the iterators
 * visit. The scaler tests start at the native size, change the current grid and compare its values
 * with a known function of native coordinates, reached through calcNativeUVFromCurrent so that one
 * formula fits whatever size is current. Without a lattice the size query and the steps return
 * false.
 */
#include "PlyraControl/raster/LatticeViewScaler.h"

#include "Common/HalvaneException.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>

using Lattice::BaseLattice;
using Lattice::LatticeParams;
using Lattice::LatticeViewScaler;

namespace {

Point<int, 2> grid(const LatticeViewScaler& scaler) {
    Point<int, 2> size;
    EXPECT_TRUE(scaler.getSamplingResolution(size));
    return size;
}

LatticeViewScaler scalerOf(std::size_t width, std::size_t height) {
    return LatticeViewScaler(LatticeParams{width, height, width, 0, 0});
}

// Fills the current grid with f(x, y) in native coordinates.
template <typename F>
void fillCurrent(LatticeViewScaler& scaler, F f) {
    const Point<int, 2> size = grid(scaler);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            // The formula takes native coordinates: on a 257 grid over a 1025 lattice, current
            // column 64 stands for native column 256, since 256 intervals span 1024.
            const Point<double, 2> native = scaler.calcNativeUVFromCurrent({double(x), double(y)});
            // A fatal assertion needs a function returning void, and it leaves this helper alone:
            // after a refused write the calling test still goes on.
            ASSERT_TRUE(scaler.setLatticeValue(x, y, f(native.x, native.y)));
        }
}

template <typename F>
double largestErrorOnCurrent(const LatticeViewScaler& scaler, F f) {
    const Point<int, 2> size = grid(scaler);
    double largest = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            double value = 0;
            EXPECT_TRUE(scaler.getValueCopy(x, y, value));
            const Point<double, 2> native = scaler.calcNativeUVFromCurrent({double(x), double(y)});
            largest = std::max(largest, std::fabs(value - f(native.x, native.y)));
        }
    return largest;
}

}  // namespace

// Element (x, y) sits at 7 + 5y + x in storage, so the 7 elements before the first cell are one
// whole row of 5 and 2 columns more. That makes -2 the smallest column, -1 the smallest row and 16
// the last element.
TEST(BaseLattice, AddressesCellsAndPadding) {
    // 3 x 2 cells, stride 5, 7 elements before, 2 after: 7 + 5 + 3 + 2 = 17 stored.
    BaseLattice<double> lattice(3, 2, 5, 7, 2);
    EXPECT_EQ(lattice.getDataSize(), 17u);
    EXPECT_EQ(lattice.getCellCount(), 6u);
    lattice.fillAll(-1);
    // fillAll has written all 17 elements and fill now writes the 6 cells. The reverse order would
    // overwrite the 4s with -1.
    lattice.fill(4);
    double value = 0;
    // Fractions are cut off: (2.9, 1.2) reads cell (2, 1). Rounding 2.9 to column 3 would land in
    // the gap after the row and be refused.
    EXPECT_TRUE(lattice.getValue(2.9, 1.2, value));
    EXPECT_EQ(value, 4);
    EXPECT_TRUE(lattice.getValue(-2, 0, value));  // padding before row 0
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(lattice.getValue(-3, 0, value));  // beyond the smallest column (-(7 mod 5))
    EXPECT_FALSE(lattice.getValue(0, -2, value));  // beyond the smallest row (-(7 div 5))
    EXPECT_FALSE(lattice.getValue(std::nan(""), 0, value));
    EXPECT_FALSE(lattice.setValue(3, 0, 1));
    // The gap after row 0's cells is addressed as the first columns of row 1 (-2 and -1).
    EXPECT_FALSE(lattice.setPaddedValue(3, 0, 9));
    // Element (-1, 1) is 7 + 5 - 1 = 11, and row(0)[4] is 7 + 4 = 11, the same element.
    EXPECT_TRUE(lattice.setPaddedValue(-1, 1, 9));
    EXPECT_EQ(lattice.row(0)[4], 9);
    EXPECT_EQ(lattice.row(2), nullptr);
    EXPECT_EQ(lattice.row(-1), nullptr);
    EXPECT_NE(lattice.paddedRow(-1), nullptr);
    EXPECT_EQ(lattice.paddedRow(-1) + 5, lattice.paddedRow(0));
    EXPECT_EQ(lattice.paddedRow(0) + 2, lattice.row(0));
    EXPECT_EQ(lattice.valueAt(0, 2), nullptr);
    EXPECT_TRUE(lattice.isInRange(-1, 2));  // the two back-padding elements
    EXPECT_FALSE(lattice.isInRange(0, 2));
    try {
        lattice.checkedValueAt(10, 10);
        ADD_FAILURE();
    } catch (const HalvaneException& e) {
        EXPECT_EQ(e.getMessage(), L"Target lattice point is beyond index range");
    }
}

// The two iterators split the storage: 6 cells, and 7 + 2 + 2 = 11 padding elements with the gap
// between the rows. The padding still reads 0 after the cells were set to 1, so the cell iterator
// stays off it.
TEST(BaseLattice, IteratesCellsAndPaddingSeparately) {
    BaseLattice<double> lattice(3, 2, 5, 7, 2);
    int cells = 0;
    for (auto it = lattice.begin(); it != lattice.end(); ++it) {
        *it = 1;
        EXPECT_EQ(it.get(), lattice.row(static_cast<int>(it.row())) + it.column());
        ++cells;
    }
    EXPECT_EQ(cells, 6);
    int padding = 0;
    for (auto it = lattice.paddingBegin(); it != lattice.paddingEnd(); ++it) {
        EXPECT_EQ(*it, 0.0);
        ++padding;
    }
    EXPECT_EQ(padding, 11);
    BaseLattice<double> tight(4, 3, 4, 0, 0);
    EXPECT_TRUE(tight.paddingBegin() == tight.paddingEnd());
}

TEST(BaseLattice, RefusesAZeroSize) {
    for (const LatticeParams& params : {LatticeParams{0, 5, 0, 0, 0}, LatticeParams{5, 0, 5, 3, 3}}) {
        try {
            BaseLattice<double> lattice(params);
            ADD_FAILURE();
        } catch (const HalvaneException& e) {
            EXPECT_EQ(e.getMessage(), L"Cannot create a lattice of zero size ");
        }
    }
}

// The expected sizes are the largest power of two below each native side, divided by the smaller
// of the two, plus 1. For 3000 x 1000 these powers are 2048 and 512, giving 4 + 1 = 5 and 1 + 1 =
// 2. For 3 x 9 they are 2 and 8, giving 2 and 5.
TEST(LatticeViewScaler, MinimumGridFollowsThePowersOfTwoBelowTheNativeSize) {
    struct Case {
        std::size_t width, height;
        int minWidth, minHeight;
    };
    const Case cases[] = {{1920, 1080, 2, 2}, {3000, 1000, 5, 2}, {1025, 1025, 2, 2}, {2, 2, 2, 2}, {3, 9, 2, 5}};
    for (const Case& c : cases) {
        LatticeViewScaler scaler = scalerOf(c.width, c.height);
        EXPECT_TRUE(scaler.isAtNativeResolution());
        EXPECT_EQ(scaler.getMinimumResolution(), (Point<int, 2>{c.minWidth, c.minHeight}))
            << c.width << "x" << c.height;
    }
    EXPECT_EQ(LatticeViewScaler::calcLargestBase2Integer(1025), 1024u);
    EXPECT_EQ(LatticeViewScaler::calcLargestBase2Integer(2048), 1024u);
    EXPECT_EQ(LatticeViewScaler::calcLargestBase2Integer(1024), 512u);
    EXPECT_EQ(LatticeViewScaler::calcLargestBase2Integer(1), 0u);
    EXPECT_EQ(LatticeViewScaler::calcLargestBase2Integer(0), 0u);
    EXPECT_EQ(LatticeViewScaler::calcLargestBase2Integer((std::size_t(1) << 63) + 5), 4u);
}

// A refused setLattice leaves the scaler without a lattice, so the size query and the steps after
// it answer false. The constructor taking params has no return value to refuse with and throws.
TEST(LatticeViewScaler, RefusesLatticesNarrowerThanTwo) {
    LatticeViewScaler scaler;
    EXPECT_FALSE(scaler.setLattice(nullptr));
    EXPECT_FALSE(scaler.setLattice(std::make_shared<BaseLattice<double>>(1, 10, 1, 0, 0)));
    EXPECT_FALSE(scaler.setLattice(std::make_shared<BaseLattice<double>>(10, 1, 10, 0, 0)));
    EXPECT_EQ(scaler.getLattice(), nullptr);
    Point<int, 2> size;
    EXPECT_FALSE(scaler.getSamplingResolution(size));
    EXPECT_FALSE(scaler.setToMinimumResolution());
    EXPECT_FALSE(scaler.increaseSamplingResolution());
    EXPECT_FALSE(scaler.decreaseSamplingResolution());
    try {
        LatticeViewScaler bad(LatticeParams{1, 4, 1, 0, 0});
        ADD_FAILURE();
    } catch (const HalvaneException& e) {
        EXPECT_EQ(e.getMessage(), L"Failed to initialize painter from LatticeParams");
    }
}

// Each step on the ladder doubles the intervals, so n points become 2n - 1: 2, 3, 5, 9 and on to
// 1025. The next rung, 2049, is beyond both native sides, so the last step goes to 1920 x 1080
// instead.
TEST(LatticeViewScaler, ClimbsTheLadderToTheNativeSize) {
    LatticeViewScaler scaler = scalerOf(1920, 1080);
    ASSERT_TRUE(scaler.setToMinimumResolution());
    EXPECT_EQ(grid(scaler), (Point<int, 2>{2, 2}));
    std::vector<Point<int, 2>> steps;
    while (scaler.increaseSamplingResolution(1920, 1080))
        steps.push_back(grid(scaler));
    const std::vector<Point<int, 2>> expected = {{3, 3},     {5, 5},       {9, 9},      {17, 17},
                                                 {33, 33},   {65, 65},     {129, 129},  {257, 257},
                                                 {513, 513}, {1025, 1025}, {1920, 1080}};
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(scaler.isAtNativeResolution());
}

TEST(LatticeViewScaler, WideLatticesKeepTheirProportionOnTheLadder) {
    LatticeViewScaler scaler = scalerOf(3000, 1000);
    ASSERT_TRUE(scaler.setToMinimumResolution());
    EXPECT_EQ(grid(scaler), (Point<int, 2>{5, 2}));
    ASSERT_TRUE(scaler.increaseSamplingResolution());
    EXPECT_EQ(grid(scaler), (Point<int, 2>{9, 3}));
    ASSERT_TRUE(scaler.increaseSamplingResolution());
    EXPECT_EQ(grid(scaler), (Point<int, 2>{17, 5}));
}

TEST(LatticeViewScaler, StepsDownTheLadderByInterpolationThenDecimation) {
    LatticeViewScaler scaler = scalerOf(1025, 1025);
    // A ramp is linear in x and y, so linear interpolation and plain dropping of points both
    // reproduce it; the 1e-9 leaves room for rounding.
    auto ramp = [](double x, double y) { return 0.25 * x - 0.5 * y + 3; };
    fillCurrent(scaler, ramp);
    ASSERT_TRUE(scaler.decreaseSamplingResolution());
    EXPECT_EQ(grid(scaler), (Point<int, 2>{513, 513}));
    EXPECT_LT(largestErrorOnCurrent(scaler, ramp), 1e-9);
    ASSERT_TRUE(scaler.decreaseSamplingResolution());
    EXPECT_EQ(grid(scaler), (Point<int, 2>{257, 257}));
    EXPECT_LT(largestErrorOnCurrent(scaler, ramp), 1e-9);
    while (scaler.decreaseSamplingResolution()) {
    }
    EXPECT_EQ(grid(scaler), (Point<int, 2>{2, 2}));

    // Off the ladder (the native 1920) the first step lands on the ladder below it.
    LatticeViewScaler wide = scalerOf(1920, 1080);
    ASSERT_TRUE(wide.decreaseSamplingResolution());
    EXPECT_EQ(grid(wide), (Point<int, 2>{1025, 1025}));
}

TEST(LatticeViewScaler, DoublesByMidpointsAndReachesTheNativeSizeByInterpolation) {
    LatticeViewScaler scaler = scalerOf(1025, 1025);
    auto ramp = [](double x, double y) { return 2.0 * x + y; };
    ASSERT_TRUE(scaler.decreaseSamplingResolution());
    ASSERT_TRUE(scaler.decreaseSamplingResolution());
    ASSERT_EQ(grid(scaler), (Point<int, 2>{257, 257}));
    // The ramp is written at 257 x 257, so the points that appear at 513 and 1025 get their values
    // from the increases alone.
    fillCurrent(scaler, ramp);
    ASSERT_TRUE(scaler.increaseSamplingResolution(0, 0));
    EXPECT_EQ(grid(scaler), (Point<int, 2>{513, 513}));
    EXPECT_LT(largestErrorOnCurrent(scaler, ramp), 1e-9);
    ASSERT_TRUE(scaler.increaseSamplingResolution(0, 0));
    EXPECT_EQ(grid(scaler), (Point<int, 2>{1025, 1025}));
    EXPECT_TRUE(scaler.isAtNativeResolution());
    EXPECT_LT(largestErrorOnCurrent(scaler, ramp), 1e-9);
    EXPECT_FALSE(scaler.increaseSamplingResolution(0, 0));
}

TEST(LatticeViewScaler, StopsAtAnExplicitSizeOffTheLadder) {
    LatticeViewScaler scaler = scalerOf(1025, 1025);
    ASSERT_TRUE(scaler.setToMinimumResolution());
    // The explicit width 300 lies between the rungs 257 and 513. Up to 257 the climb uses the
    // rungs; the next one would overshoot, so the grid stops at 300.
    while (grid(scaler).x < 257)
        ASSERT_TRUE(scaler.increaseSamplingResolution(300, 0));
    ASSERT_TRUE(scaler.increaseSamplingResolution(300, 0));
    EXPECT_EQ(grid(scaler), (Point<int, 2>{300, 300}));  // the height derived in proportion
    // Passing 0, 0 asks for no particular size, so the next rung is taken.
    ASSERT_TRUE(scaler.increaseSamplingResolution(0, 0));
    EXPECT_EQ(grid(scaler), (Point<int, 2>{513, 513}));          // back onto the ladder
    ASSERT_TRUE(scaler.increaseSamplingResolution(5000, 5000));  // a request beyond stops at the native size
    EXPECT_TRUE(scaler.isAtNativeResolution());
}

TEST(LatticeViewScaler, AConstantLatticeStaysConstant) {
    LatticeViewScaler scaler = scalerOf(700, 300);
    std::static_pointer_cast<BaseLattice<double>>(scaler.getLattice())->fill(0.75);
    auto constant = [](double, double) { return 0.75; };
    ASSERT_TRUE(scaler.setToMinimumResolution());
    // Interpolation weights sum to 1, so a constant must survive the steps down and up, even
    // between 700 x 300 and the ladder.
    EXPECT_LT(largestErrorOnCurrent(scaler, constant), 1e-12);
    while (scaler.increaseSamplingResolution(700, 300))
        EXPECT_LT(largestErrorOnCurrent(scaler, constant), 1e-12);
    while (scaler.decreaseSamplingResolution())
        EXPECT_LT(largestErrorOnCurrent(scaler, constant), 1e-12);
}

TEST(LatticeViewScaler, QueriesStayInsideTheCurrentGrid) {
    LatticeViewScaler scaler = scalerOf(1025, 1025);
    ASSERT_TRUE(scaler.decreaseSamplingResolution());
    double value = 0;
    EXPECT_TRUE(scaler.isPointValid(512, 512));
    EXPECT_FALSE(scaler.isPointValid(513, 0));
    // The storage still has 1025 columns, but the current grid ends at column 512, so column 600
    // is refused.
    EXPECT_FALSE(scaler.getValueCopy(600, 0, value));
    EXPECT_FALSE(scaler.setLatticeValue(0, 513, 1));
    const Point<double, 2> span = scaler.calcNativeSpan();
    EXPECT_DOUBLE_EQ(span.x, 1.0);
    EXPECT_DOUBLE_EQ(span.y, 1.0);
    const Point<double, 2> native{123.25, 1000};
    const Point<double, 2> back = scaler.calcNativeUVFromCurrent(scaler.calcCurrentUVFromNative(native));
    EXPECT_NEAR(back.x, native.x, 1e-9);
    EXPECT_NEAR(back.y, native.y, 1e-9);
    // 128 of 256 intervals and 64 of 128 are both half-way, which is 256 of the current 512.
    const Point<double, 2> fromIntermediate = scaler.calcCurrentUVFromIntermediate({128, 64}, 257, 129);
    EXPECT_DOUBLE_EQ(fromIntermediate.x, 256);
    EXPECT_DOUBLE_EQ(fromIntermediate.y, 256);
}

// The grid size belongs to each scaler while the cells are shared through the pointer. Cell (3, 4)
// is the same element for both, although their sizes differ, so a write through the copy shows in
// the original.
TEST(LatticeViewScaler, CopiesShareTheLatticeButNotTheirGrid) {
    auto scaler = scalerOf(1025, 1025);
    LatticeViewScaler copy(scaler);
    EXPECT_EQ(copy.getLattice(), scaler.getLattice());
    ASSERT_TRUE(copy.decreaseSamplingResolution());
    EXPECT_EQ(grid(copy), (Point<int, 2>{513, 513}));
    EXPECT_TRUE(scaler.isAtNativeResolution());
    ASSERT_TRUE(copy.setLatticeValue(3, 4, 42));
    double value = 0;
    ASSERT_TRUE(scaler.getValueCopy(3, 4, value));
    EXPECT_EQ(value, 42);
    LatticeViewScaler assigned;
    assigned = copy;
    EXPECT_EQ(grid(assigned), (Point<int, 2>{513, 513}));
}
