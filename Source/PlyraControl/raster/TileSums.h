#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace TileSums {

namespace Detail {

// The tiles k < kChains, tile k's values at values[begin[k]] up to values[end[k]], each summed
// in its order into sums[k]. The tiles' sums are chains of additions that do not wait for each
// other, so they run side by side: a chain alone waits for every addition before it.
template <int kChains>
void sumSideBySide(const double* values, const int* begin, const int* end, double* sums) {
    int common = end[0] - begin[0];
    for (int k = 1; k < kChains; ++k)
        common = std::min(common, end[k] - begin[k]);
    double chain[kChains];
    const double* at[kChains];
    for (int k = 0; k < kChains; ++k) {
        chain[k] = 0.0;
        at[k] = values + begin[k];
    }
    for (int i = 0; i < common; ++i)
        for (int k = 0; k < kChains; ++k)
            chain[k] += at[k][i];
    for (int k = 0; k < kChains; ++k) {
        for (int i = begin[k] + common; i < end[k]; ++i)
            chain[k] += values[i];
        sums[k] = chain[k];
    }
}

}  // namespace Detail

/// The values of a list held tile after tile, summed as a tile sums them: each tile's values in
/// their order, starting from 0, then the tiles' sums in the tiles' order. `tileEnds` holds,
/// ascending, where each tile's values end (the first starts at 0); the answer is bit for bit
/// that of the two plain loops, only faster where there are several tiles.
inline double sumInTileOrder(const double* values, const std::vector<int>& tileEnds) {
    constexpr int kChains = 4;
    const std::size_t tiles = tileEnds.size();
    double total = 0.0;
    int begin[kChains];
    int end[kChains];
    double sums[kChains];
    std::size_t t = 0;
    int first = 0;
    for (; t + kChains <= tiles; t += kChains) {
        for (int k = 0; k < kChains; ++k) {
            begin[k] = k == 0 ? first : end[k - 1];
            end[k] = tileEnds[t + static_cast<std::size_t>(k)];
        }
        first = end[kChains - 1];
        Detail::sumSideBySide<kChains>(values, begin, end, sums);
        for (int k = 0; k < kChains; ++k)
            total += sums[k];
    }
    for (; t < tiles; ++t) {
        const int last = tileEnds[t];
        double sum = 0.0;
        for (int i = first; i < last; ++i)
            sum += values[i];
        total += sum;
        first = last;
    }
    return total;
}

}  // namespace TileSums
