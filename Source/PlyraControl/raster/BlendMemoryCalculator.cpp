/*
 * Forecasts memory from a blender's pixel, region and tile counts; 1000 pixels, 4 regions and 10
 * tiles give 64 x (12000 + 27520) = 2529280.
 */
#include "PlyraControl/raster/BlendMemoryCalculator.h"

#include "PlyraControl/raster/RasterBlender2.h"

std::uint64_t BlendMemoryCalculator::estimate(std::uint64_t blendPixels, std::uint64_t regions, std::uint64_t tiles) {
    return 64u * (blendPixels * (regions + 8u) + tiles * 2752u);
}

std::uint64_t BlendMemoryCalculator::getEstimatedMemoryUsageForDoubleResolution(RasterBlender2* blender) {
    if (!blender)
        return 0;
    // A negative count becomes 0 instead of wrapping to a huge unsigned value.
    const auto count = [](int n) { return n > 0 ? static_cast<std::uint64_t>(n) : std::uint64_t{0}; };
    return estimate(count(blender->getNumBlendPixels()), count(blender->numRegions()),
                    count(blender->getNumBlendPixelTiles()));
}
