#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace Common {

namespace Detail {
#if defined(__x86_64__) || defined(__i386__)
// Whether the processor asks for lines to write (cpuid 0x80000001, ecx bit 8): nearly every
// x86-64 processor does; where one does not, a line to read is asked for instead.
inline const bool kPrefetchForWrite = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(0x80000001u, &a, &b, &c, &d) != 0 && (c & (1u << 8)) != 0;
}();
#endif
}  // namespace Detail

/// Asks for the cache line at `p` to be written soon. A line that another core holds (one it
/// wrote or read since this core did) is then taken over while the work before the write goes
/// on, instead of holding the write up; a line this core holds already costs an instruction.
/// Only a hint: `p` need not be written, nor even be read.
inline void prefetchForWrite(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
    if (Detail::kPrefetchForWrite) {
        asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
        return;
    }
#endif
    __builtin_prefetch(p, 1);
}

/// prefetchForWrite for every cache line of [begin, end), and none beyond.
inline void prefetchLinesForWrite(const void* begin, const void* end) {
    constexpr std::uintptr_t kLine = 64;
    const auto last = reinterpret_cast<std::uintptr_t>(end);
    for (auto line = reinterpret_cast<std::uintptr_t>(begin) & ~(kLine - 1); line < last; line += kLine)
        prefetchForWrite(reinterpret_cast<const void*>(line));
}

}  // namespace Common
