#include "PlyraControl/projector/PlyraProjectorUID.h"

#include <algorithm>
#include <cstdint>

namespace {

// The UTF-16 code units of one character: the character itself, or its surrogate pair.
struct Units {
    std::uint32_t first;
    std::uint32_t second;  // 0 for a character of the basic plane
};

Units unitsOf(wchar_t c) {
    const auto value = static_cast<std::uint32_t>(c);
    if (value < 0x10000)
        return {value, 0};
    const std::uint32_t offset = value - 0x10000;
    return {0xD800 + (offset >> 10), 0xDC00 + (offset & 0x3FF)};
}

}  // namespace

bool PlyraProjectorUID::operator<(const PlyraProjectorUID& other) const {
    const std::wstring& a = m_text;
    const std::wstring& b = other.m_text;
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        if (a[i] == b[i])
            continue;
        const Units ua = unitsOf(a[i]);
        const Units ub = unitsOf(b[i]);
        if (ua.first != ub.first)
            return ua.first < ub.first;
        // Same lead unit: both are beyond the basic plane, or one is a lone lead surrogate
        // (a lone unit is the shorter sequence, so it sorts first).
        return ua.second < ub.second;
    }
    return a.size() < b.size();
}
