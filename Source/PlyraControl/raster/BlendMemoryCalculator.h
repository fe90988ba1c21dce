#pragma once

#include "PlyraControl/Export.h"
#include <cstdint>

class RasterBlender2;

/// The memory forecast that keeps the raster blender's doubling within its limit.
class PLYRACONTROL_EXPORT BlendMemoryCalculator {
public:
    /// The bytes the blender would need after one more doubling:
    /// 64 x (blend pixels x (regions + 8) + tiles x 2752), in 64-bit arithmetic.
    static std::uint64_t getEstimatedMemoryUsageForDoubleResolution(RasterBlender2* blender);
    /// The same from the counts.
    static std::uint64_t estimate(std::uint64_t blendPixels, std::uint64_t regions, std::uint64_t tiles);
};
