#pragma once

#include "Common/ParallelFor.h"
#include <cstddef>
#include <cstdint>
#include <vector>
#include <sys/mman.h>

// Fresh room for the large working arrays of a mesh load. A fresh buffer of some hundred
// megabytes costs more in page faults than in the work that fills it, and a vector's first
// fill faults its pages on one thread; here the pages are asked for as huge pages and faulted
// on all threads before the vector's serial construction walks over them.
namespace PlyraScreen::LargeMemory {

inline constexpr std::size_t kHugePage = std::size_t(2) << 20;

/// Asks for huge pages over the whole 2 MiB pages inside [data, data + bytes); only advice.
inline void adviseHugePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) / kHugePage * kHugePage;
    const std::uintptr_t last = (begin + bytes) / kHugePage * kHugePage;
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

/// Writes a zero byte into every 4 KiB page of [data, data + bytes) on all threads. Only for
/// memory that holds no objects (a vector's room beyond its size).
inline void touchPages(void* data, std::size_t bytes) {
    constexpr std::size_t kPage = 4096;
    auto* bytesOf = static_cast<unsigned char*>(data);
    const std::size_t pages = (bytes + kPage - 1) / kPage;
    Common::parallelForRanges(0, static_cast<int>(pages), 256, [&](const Common::IndexRange& range) {
        for (int p = range.begin(); p != range.end(); ++p)
            bytesOf[static_cast<std::size_t>(p) * kPage] = 0;
    });
}

/// Gives `items` room for `count` elements. Room that is newly allocated and large gets huge
/// pages, and with `touch` its pages are faulted on all threads (for room that will be filled).
template <typename T, typename Allocator>
void reserve(std::vector<T, Allocator>& items, std::size_t count, bool touch) {
    if (items.capacity() >= count)
        return;
    items.reserve(count);
    const std::size_t bytes = (items.capacity() - items.size()) * sizeof(T);
    if (bytes < 2 * kHugePage)
        return;
    T* room = items.data() + items.size();
    adviseHugePages(room, bytes);
    if (touch)
        touchPages(room, bytes);
}

/// Gives `items` exactly `count` elements, the fresh room faulted on all threads first.
template <typename T, typename Allocator>
void resize(std::vector<T, Allocator>& items, std::size_t count) {
    reserve(items, count, true);
    items.resize(count);
}

}  // namespace PlyraScreen::LargeMemory
