#pragma once

#include "DeviceManager/Ombrin/codec/CodecFormat.h"
#include "DeviceManager/Ombrin/codec/Vento4Codec.h"

#include <cstdint>
#include <vector>

// The blend line compression as it ran before lines were encoded in parallel: one line at a
// time, every level tried encoded whole, each block a heap object of its own. Kept as the
// oracle that the encoder's blocks and statistics are held to, line by line.
namespace CodecTesting {

/// Compresses one line of `width` samples (lowering samples above 0x8000 first unless
/// `keepLargeSamples`) and appends its words to `out`. Raises what the encoder raises.
Vento4CodecLib::LineEncodeStats serialCompressLine(const std::uint16_t* line, std::int32_t width, bool keepLargeSamples,
                                                   bool fastSearch, Vento4CodecLib::Words& out);

}  // namespace CodecTesting
