#pragma once

#include <cstdint>

/// Converts `count` pixels from the format `sourceFormat` to `targetFormat` (codes of
/// image_t). Widening shifts without repeating bits (8-bit 255 becomes 16-bit 0xFF00),
/// narrowing keeps the high bits, floats are clamped to [0, 1] and truncated, RGB to GREY keeps
/// the largest of the three samples. Writes nothing when either code is not a valid code.
/// Reads and writes the buffers bytewise, so they need no particular alignment.
void convertPixels(std::int32_t sourceFormat, std::int32_t targetFormat, std::int64_t count, const std::uint8_t* source,
                   std::uint8_t* target);

/// The IEEE binary16 bit pattern of a float. Rounds on the first dropped bit only, so halfway
/// cases go away from zero (1 + 2^-11 gives 0x3C01); 65520 and more give infinity.
std::uint16_t floatToHalf(float value);
