#include "PlyraControl/raster/TileSums.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The two plain loops: each tile's values in their order, then the tiles' sums in theirs.
double tileByTile(const std::vector<double>& values, const std::vector<int>& tileEnds) {
    double total = 0.0;
    int first = 0;
    for (int end : tileEnds) {
        double sum = 0.0;
        for (int i = first; i < end; ++i)
            sum += values[static_cast<std::size_t>(i)];
        total += sum;
        first = end;
    }
    return total;
}

// Values of many magnitudes and both signs, so that any other order of the additions rounds
// differently.
std::vector<double> valuesOf(int count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 10);
    std::vector<double> values(static_cast<std::size_t>(count));
    for (double& value : values)
        value = std::ldexp(mantissa(random), exponent(random));
    return values;
}

std::vector<int> endsOf(const std::vector<int>& lengths) {
    std::vector<int> ends;
    int end = 0;
    for (int length : lengths)
        ends.push_back(end += length);
    return ends;
}

}  // namespace

TEST(TileSums, SumInTheTilesOrderBitForBit) {
    struct Case {
        const char* what;
        std::vector<int> lengths;  // of the tiles, in their order
    };
    const std::vector<Case> cases = {
        {"no tiles", {}},
        {"one tile", {37}},
        {"fewer tiles than run side by side", {5, 900, 2}},
        {"as many as run side by side, equal", {64, 64, 64, 64}},
        {"as many, the first shortest", {1, 300, 299, 50}},
        {"as many, the last shortest", {300, 299, 50, 1}},
        {"one more than a group", {40, 41, 42, 43, 44}},
        {"two groups and a rest", {700, 3, 650, 12, 1, 1, 1, 2400, 9, 33, 5}},
        {"empty tiles among them", {0, 12, 0, 0, 7, 0, 30, 0, 0}},
        {"a blend band's tiles", {1250, 1300, 1300, 1250, 1400, 1400, 1400, 1400, 1250, 1300, 1300, 1250, 600}},
    };
    int reorderings = 0;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(cases[c].what);
        const std::vector<int> ends = endsOf(cases[c].lengths);
        const std::vector<double> values = valuesOf(ends.empty() ? 0 : ends.back(), static_cast<std::uint32_t>(c + 1));
        const double expected = tileByTile(values, ends);
        const double sum = TileSums::sumInTileOrder(values.data(), ends);
        EXPECT_EQ(sum, expected) << std::hexfloat << sum << " " << expected;
        // The cases reach the rounding of the order: one sum over the whole list differs.
        double plain = 0.0;
        for (double value : values)
            plain += value;
        reorderings += plain != expected;
    }
    EXPECT_GE(reorderings, 3);
}
