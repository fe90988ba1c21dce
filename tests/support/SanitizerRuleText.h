#pragma once

#include <array>
#include <cstddef>

namespace PlyraTest {

/// Rule texts as one, made at compile time: a sanitizer asks for its rules before any static
/// object of the program exists.
template <std::size_t... N>
constexpr std::array<char, (N + ... + 1) - sizeof...(N)> joinSanitizerRules(const char (&... texts)[N]) {
    std::array<char, (N + ... + 1) - sizeof...(N)> out{};
    std::size_t at = 0;
    const auto append = [&out, &at](const char* text, std::size_t size) {
        for (std::size_t i = 0; i + 1 < size; ++i)
            out[at++] = text[i];
    };
    (append(texts, N), ...);
    return out;
}

}  // namespace PlyraTest
