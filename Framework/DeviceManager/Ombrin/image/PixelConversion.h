#pragma once

#include <cstdint>
#include <cstring>

/// Converts `count` pixels from the format `sourceFormat` to `targetFormat` (codes of
/// image_t). Widening shifts without repeating bits (8-bit 255 becomes 16-bit 0xFF00),
/// narrowing keeps the high bits, floats are clamped to [0, 1] and truncated, RGB to GREY keeps
/// the largest of the three samples. Writes nothing when either code is not a valid code.
/// Reads and writes the buffers bytewise, so they need no particular alignment.
void convertPixels(std::int32_t sourceFormat, std::int32_t targetFormat, std::int64_t count, const std::uint8_t* source,
                   std::uint8_t* target);

/// The IEEE binary16 bit pattern of a float. Rounds on the first dropped bit only, so halfway
/// cases go away from zero (1 + 2^-11 gives 0x3C01); 65520 and more give infinity. Inline, as
/// the blend kernels call it once per sample.
inline std::uint16_t floatToHalf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const std::uint32_t e = (bits >> 23) & 0xFFu;
    const std::uint32_t f = bits & 0x7FFFFFu;

    if (e == 0xFF)
        return std::uint16_t(sign | (f != 0 ? 0x7FFFu : 0x7C00u));
    if (e < 102)
        return std::uint16_t(sign);
    if (e >= 143)
        return std::uint16_t(sign | 0x7C00u);
    if (e >= 113) {
        // A normal half; the rounding bit may carry into the exponent (up to infinity).
        const std::uint32_t half = ((e - 112) << 10) | (f >> 13);
        return std::uint16_t(sign | (half + ((f >> 12) & 1u)));
    }
    // A subnormal half: the hidden bit and the 11 highest mantissa bits.
    const std::uint32_t q = (f | 0x800000u) >> 12;
    const std::uint32_t half = q >> (114 - e);
    return std::uint16_t(sign | (half + ((q >> (113 - e)) & 1u)));
}
