#pragma once

#include "TsanEmbreeSuppressions.h"
#include "TsanTbbSuppressions.h"

#include <array>
#include <cstddef>

namespace PlyraTest {

/// Two rule texts as one, made at compile time: the sanitizer asks for its rules before any
/// static object of the program exists.
template <std::size_t A, std::size_t B>
constexpr std::array<char, A + B - 1> joinSanitizerRules(const char (&a)[A], const char (&b)[B]) {
    std::array<char, A + B - 1> out{};
    for (std::size_t i = 0; i + 1 < A; ++i)
        out[i] = a[i];
    for (std::size_t i = 0; i < B; ++i)
        out[A - 1 + i] = b[i];
    return out;
}

/// The rules of a program that runs oneTBB loops and ray-casts mesh screens.
inline constexpr auto kTsanTbbAndEmbreeRules = joinSanitizerRules(kTsanTbbSuppressions, kTsanEmbreeSuppressions);

}  // namespace PlyraTest
