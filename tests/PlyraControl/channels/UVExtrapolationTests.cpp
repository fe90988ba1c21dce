#include "PlyraControl/channels/UVExtrapolation.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using UVExtrapolation::Sample;

namespace {

const Point<double, 2> kMarker{-999, -999};

// Channel points 10 pixels apart; UVs a linear function of the cell.
std::vector<Sample> linearGrid(int columns, int rows) {
    std::vector<Sample> samples;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            samples.push_back({{c * 10.0, r * 10.0}, {0.1 + c * 0.05, 0.2 + r * 0.04}});
    return samples;
}

// One row whose neighbouring UVs lie sqrt(gap) apart, so the jumps of its samples are the
// larger of the squared gaps on their two sides.
std::vector<Sample> chainWithSquaredGaps(const std::vector<double>& gaps) {
    std::vector<Sample> samples{{{0, 0}, {0, 0}}};
    double u = 0.0;
    for (double gap : gaps) {
        u += std::sqrt(gap);
        samples.push_back({{samples.size() * 10.0, 0}, {u, 0}});
    }
    return samples;
}

}  // namespace

TEST(UVExtrapolation, InvalidationCutsAtTheFirstJumpMoreThanTwiceTheLastAccepted) {
    struct Case {
        std::vector<double> squaredGaps;
        std::vector<bool> marked;
    };
    const Case cases[] = {
        // Jumps 1, 1.5, 2.5, 6, 6: 2.5 <= 3, 6 > 5.
        {{1, 1.5, 2.5, 6}, {false, false, false, true, true}},
        // Jumps 1, 2, 4.5, 4.5: 2 is not more than twice 1.
        {{1, 2, 4.5}, {false, false, true, true}},
        // Equal jumps change nothing.
        {{1, 1, 1}, {false, false, false, false}},
        // A smallest jump of 0 marks every larger one.
        {{0, 0.1, 0.1}, {false, true, true, true}},
    };
    for (const Case& c : cases) {
        auto samples = chainWithSquaredGaps(c.squaredGaps);
        const auto before = samples;
        const int columns = static_cast<int>(samples.size());
        UVExtrapolation::invalidateErroneousUVPoints(samples, columns, 1, kMarker);
        for (int i = 0; i < columns; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(samples[static_cast<std::size_t>(i)].second,
                      c.marked[static_cast<std::size_t>(i)] ? kMarker : before[static_cast<std::size_t>(i)].second);
            EXPECT_EQ(samples[static_cast<std::size_t>(i)].first, before[static_cast<std::size_t>(i)].first);
        }
    }
}

TEST(UVExtrapolation, InvalidationGrowsInvalidAreasByOneSample) {
    auto samples = linearGrid(5, 5);
    samples[12].second = kMarker;  // the middle
    UVExtrapolation::invalidateErroneousUVPoints(samples, 5, 5, kMarker);
    for (int i = 0; i < 25; ++i) {
        const bool touches = i == 7 || i == 11 || i == 13 || i == 17;
        SCOPED_TRACE(i);
        EXPECT_EQ(samples[static_cast<std::size_t>(i)].second == kMarker, touches || i == 12);
    }
}

TEST(UVExtrapolation, AGridWithoutInvalidSamplesIsLeftAsItIs) {
    auto samples = linearGrid(6, 4);
    const auto before = samples;
    UVExtrapolation::extrapolateInvalidUVPoints(samples, 6, 4);
    EXPECT_EQ(samples, before);
}

TEST(UVExtrapolation, AnAllInvalidGridEndsShifted) {
    std::vector<Sample> samples(12, Sample{{0, 0}, kMarker});
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i].first = {static_cast<double>(i % 4), static_cast<double>(i / 4)};
    UVExtrapolation::extrapolateInvalidUVPoints(samples, 4, 3);
    for (const Sample& s : samples)
        EXPECT_EQ(s.second, (Point<double, 2>{-899, -899}));
}

TEST(UVExtrapolation, PairsNeedRoomAlongTheRays) {
    const std::vector<Sample> single{{{0, 0}, {0.5, 0.5}}};
    EXPECT_TRUE(UVExtrapolation::findExtrapolationPairs(single, 1, 1, {0, 0}, 64).empty());
    // In a 2 x 2 grid no ray reaches a far cell: the hole ends at (-7, -7).
    auto small = linearGrid(2, 2);
    small[0].second = kMarker;
    EXPECT_TRUE(UVExtrapolation::findExtrapolationPairs(small, 2, 2, {0, 0}, 64).empty());
    UVExtrapolation::extrapolateInvalidUVPoints(small, 2, 2);
    EXPECT_EQ(small[0].second, (Point<double, 2>{-7, -7}));
    EXPECT_EQ(small[3].second, linearGrid(2, 2)[3].second);
    // In a valid 7 x 7 grid the middle finds a pair on every ray that fits twice; the capacity caps them.
    const auto grid = linearGrid(7, 7);
    const auto pairs = UVExtrapolation::findExtrapolationPairs(grid, 7, 7, {3, 3}, 64);
    ASSERT_EQ(pairs.size(), 8u);  // the axes and diagonals: the steeper rays leave the grid
    EXPECT_EQ(pairs[0].first, (Point<int, 2>{4, 3}));
    EXPECT_EQ(pairs[0].second, (Point<int, 2>{6, 3}));
    EXPECT_EQ(UVExtrapolation::findExtrapolationPairs(grid, 7, 7, {3, 3}, 3).size(), 3u);
}

TEST(UVExtrapolation, HolesAreFilledAlongTheLinearTrend) {
    struct Case {
        const char* name;
        std::vector<int> holes;  // cell indices of a 9 x 7 grid
    };
    const Case cases[] = {
        {"single hole", {31}},
        {"first sample", {0}},
        {"block of holes", {20, 21, 22, 29, 30, 31, 38, 39, 40}},
        {"right edge", {8, 17, 26, 35, 44, 53, 62}},
        {"bottom row start", {54, 55, 56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = linearGrid(9, 7);
        auto samples = expected;
        for (int hole : c.holes)
            samples[static_cast<std::size_t>(hole)].second = kMarker;
        UVExtrapolation::extrapolateInvalidUVPoints(samples, 9, 7);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(samples[i].second.x, expected[i].second.x, 1e-9);
            EXPECT_NEAR(samples[i].second.y, expected[i].second.y, 1e-9);
            EXPECT_EQ(samples[i].first, expected[i].first);
        }
    }
}
