#include "automation/packet/WireNumbers.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace TessalyAutomation::Wire {

uint64_t encodeDouble(double value) {
    if (value == 0.0 || std::fabs(value) < DBL_MIN)
        return 0;
    // For a finite normal value the sign, exponent and fraction the format lays out are its
    // IEEE-754 bits; infinities and NaN keep theirs.
    uint64_t pattern = 0;
    std::memcpy(&pattern, &value, sizeof pattern);
    return pattern;
}

double decodeDouble(uint64_t pattern) {
    if (pattern == 0)
        return 0.0;
    const int exponent = static_cast<int>((pattern >> 52) & 0x7FF);
    const double fraction = static_cast<double>(pattern & ((uint64_t(1) << 52) - 1)) / 4503599627370496.0;
    const double magnitude = std::ldexp(1.0 + fraction, exponent - 1023);
    return (pattern >> 63) ? -magnitude : magnitude;
}

float decodeFloat(uint32_t pattern) {
    if (pattern == 0)
        return 0.0f;
    const int exponent = static_cast<int>((pattern >> 23) & 0xFF);
    const double fraction = static_cast<double>(pattern & ((1u << 23) - 1)) / 8388608.0;
    const double magnitude = std::ldexp(1.0 + fraction, exponent - 127);
    return static_cast<float>((pattern >> 31) ? -magnitude : magnitude);
}

bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        uint32_t value = 0;
        uint32_t smallest = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            value = lead & 0x1F;
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            value = lead & 0x0F;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            value = lead & 0x07;
            smallest = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i <= static_cast<size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

bool isValidUtf16(std::u16string_view units) {
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace TessalyAutomation::Wire
