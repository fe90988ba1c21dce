#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The number and text encodings that the automation packets share: big-endian integers, doubles
// and floats as their bit patterns least significant byte first, and the strict UTF checks that
// decide whether a text can be converted at all.
namespace TessalyAutomation::Wire {

inline void putUint16(uint8_t* to, uint16_t value) {
    to[0] = static_cast<uint8_t>(value >> 8);
    to[1] = static_cast<uint8_t>(value);
}

inline void putUint32(uint8_t* to, uint32_t value) {
    to[0] = static_cast<uint8_t>(value >> 24);
    to[1] = static_cast<uint8_t>(value >> 16);
    to[2] = static_cast<uint8_t>(value >> 8);
    to[3] = static_cast<uint8_t>(value);
}

inline uint16_t getUint16(const uint8_t* from) {
    return static_cast<uint16_t>((from[0] << 8) | from[1]);
}

inline uint32_t getUint32(const uint8_t* from) {
    return (uint32_t(from[0]) << 24) | (uint32_t(from[1]) << 16) | (uint32_t(from[2]) << 8) | uint32_t(from[3]);
}

/// The 64-bit pattern a double is sent as: eight zero bits for zero (of either sign) and for
/// magnitudes below the smallest normal double; otherwise the IEEE-754 binary64 pattern (for
/// infinities and NaN too, which the format itself does not cover).
uint64_t encodeDouble(double value);
/// The value of a received 64-bit pattern: all zeros is 0.0, otherwise
/// ±(1 + fraction / 2^52) · 2^(exponent − 1023), with no special meaning for exponents 0 and 2047.
double decodeDouble(uint64_t pattern);
/// The same over a 32-bit pattern: 8-bit exponent with bias 127, 23-bit fraction.
float decodeFloat(uint32_t pattern);

/// Whether `text` is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);
/// Whether `units` is well-formed UTF-16: every surrogate in a high-low pair.
bool isValidUtf16(std::u16string_view units);

}  // namespace TessalyAutomation::Wire
