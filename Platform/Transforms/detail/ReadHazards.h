#pragma once

#include "Transforms/Export.h"

#include <atomic>
#include <cstddef>

namespace Halvane::Transforms::detail {

/// Per-thread announcements of the published objects that readers are reading (hazards):
/// a writer that has replaced an object frees it only when no announcement names it.
///
/// Thread rule: a thread writes only its own record's cells; any thread may scan them. The
/// fast read stays free of atomic read-modify-writes: the reader stores the object it is
/// about to read into its own cell, re-reads the published pointer, and reads the object
/// only if it is still the published one. A writer makes those stores visible before it
/// scans with a process-wide barrier (Linux membarrier), so the reader's store needs no
/// fence of its own. Where the process-wide barrier is not available, readers fence each
/// store themselves (readerFence), which is as sound and costs one full fence per read.
///
/// Limits: kReadRecords records, each of kDepth cells. A thread claims one on its first read
/// and gives it back when it ends; a thread that finds every record taken gets none for the
/// rest of its life, and its readers (like a read held beyond a record's cells) take their
/// own slower path, which must not rely on a record.
struct alignas(64) ReadRecord {
    /// Reads a thread may hold at once through records; a deeper read takes the slower path.
    static constexpr int kDepth = 2;
    std::atomic<const void*> cells[kDepth];
};

/// Records in the process: threads beyond this many reading at once get none.
inline constexpr std::size_t kReadRecords = 256;

/// This thread's record; null when every record was taken at this thread's first read (the
/// caller then reads without one, and will for the rest of the thread) or while the thread
/// ends.
TRANSFORMS_API ReadRecord* readRecordOfThisThread() noexcept;

/// True when writers make readers' announcements visible (readers need no fence).
TRANSFORMS_API extern std::atomic<bool> g_processBarriers;

/// Orders a reader's announcement before its re-read of the published pointer.
inline void readerFence() noexcept {
    if (g_processBarriers.load(std::memory_order_relaxed))
        std::atomic_signal_fence(std::memory_order_seq_cst);  // the writer's barrier does the rest
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

/// Makes every reader's announcements visible to this thread; call after replacing the
/// published pointer and before anyReaderReads. False when that failed: then free nothing.
TRANSFORMS_API bool makeAnnouncementsVisible() noexcept;

/// True when a reader announces `object`.
TRANSFORMS_API bool anyReaderReads(const void* object) noexcept;

}  // namespace Halvane::Transforms::detail
