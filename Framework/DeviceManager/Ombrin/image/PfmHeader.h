#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// What parsePfmHeader found; every field 0 (false) when the header is refused, so callers
/// test dataEnd.
struct PfmHeaderInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    double scale = 0.0;            ///< magnitude of the scale
    std::uint64_t dataOffset = 0;  ///< offset of the first sample byte
    std::uint64_t dataEnd = 0;     ///< just past the last sample byte; the caller's bytes follow
    std::int32_t channels = 0;     ///< 3 for "PF", 1 for "Pf"
    bool littleEndian = false;     ///< the scale carried a minus sign
};

/// "PF\n" (3 channels) or "Pf\n" (1 channel), "<width> <height>\n", "-1.0\n"; an empty text
/// for any other channel count.
std::string makePfmHeader(std::int32_t width, std::int32_t height, std::int32_t channels);

/// Reads a PFM header from the start of `bytes`. Refuses short or malformed headers, widths
/// and heights beyond the 32-bit range and headers whose samples do not fit in `length`
/// (bytes behind the samples are allowed).
PfmHeaderInfo parsePfmHeader(const std::uint8_t* bytes, std::size_t length);
