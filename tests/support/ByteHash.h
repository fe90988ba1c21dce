#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PlyraTest {

/// FNV-1a (64 bits) of `length` bytes: a short fingerprint of a file the tests pin, where the
/// bytes themselves are too many to write out.
inline std::uint64_t fnv1a64(const void* bytes, std::size_t length) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < length; ++i) {
        hash ^= p[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

inline std::uint64_t fnv1a64(const std::vector<std::uint8_t>& bytes) {
    return fnv1a64(bytes.data(), bytes.size());
}

inline std::uint64_t fnv1a64(const std::string& bytes) {
    return fnv1a64(bytes.data(), bytes.size());
}

}  // namespace PlyraTest
