#include "Transforms/detail/ReadHazards.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

namespace Halvane::Transforms::detail {

namespace {

constexpr std::size_t kRecords = kReadRecords;

ReadRecord g_records[kRecords];
std::atomic<bool> g_taken[kRecords];
// Records handed out so far (a writer scans only these).
std::atomic<std::size_t> g_used{0};

long membarrier(int command) {
    return syscall(SYS_membarrier, command, 0, 0);
}

// Registers the process for expedited barriers when the library loads, before any of its
// readers runs (the flag starts false: readers fence themselves until then).
[[maybe_unused]] const bool g_registered = [] {
    const long commands = membarrier(MEMBARRIER_CMD_QUERY);
    if (commands < 0 || !(commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED))
        return false;
    if (membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) != 0)
        return false;
    g_processBarriers.store(true, std::memory_order_relaxed);
    return true;
}();

// The record of this thread; the holder gives it back when the thread ends.
thread_local ReadRecord* t_record __attribute__((tls_model("initial-exec"))) = nullptr;
thread_local bool t_ended __attribute__((tls_model("initial-exec"))) = false;

struct RecordHolder {
    std::size_t index = kRecords;
    ~RecordHolder() {
        t_ended = true;
        t_record = nullptr;
        if (index == kRecords)
            return;
        // A cell still set would mean a read outlived its thread; keep such a record out of use.
        for (const auto& cell : g_records[index].cells)
            if (cell.load(std::memory_order_relaxed))
                return;
        g_taken[index].store(false, std::memory_order_release);
    }
};

ReadRecord* claimRecord() noexcept {
    if (t_ended)
        return nullptr;
    static thread_local RecordHolder holder;
    for (std::size_t i = 0; i < kRecords; ++i) {
        bool expected = false;
        if (g_taken[i].load(std::memory_order_relaxed) ||
            !g_taken[i].compare_exchange_strong(expected, true, std::memory_order_acquire))
            continue;
        std::size_t used = g_used.load(std::memory_order_relaxed);
        while (used < i + 1 && !g_used.compare_exchange_weak(used, i + 1, std::memory_order_seq_cst))
            ;
        holder.index = i;
        t_record = &g_records[i];
        return t_record;
    }
    t_ended = true;  // none free: this thread reads through the slower path from now on
    return nullptr;
}

}  // namespace

std::atomic<bool> g_processBarriers{false};

ReadRecord* readRecordOfThisThread() noexcept {
    ReadRecord* record = t_record;
    return record ? record : claimRecord();
}

bool makeAnnouncementsVisible() noexcept {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!g_processBarriers.load(std::memory_order_relaxed))
        return true;  // readers fence their own announcements
    if (membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
        return true;
    // A forked child starts unregistered: register it, else take the slower global barrier.
    if (membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0 && membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
        return true;
    return membarrier(MEMBARRIER_CMD_GLOBAL) == 0;
}

bool anyReaderReads(const void* object) noexcept {
    const std::size_t used = g_used.load(std::memory_order_seq_cst);
    for (std::size_t i = 0; i < used; ++i)
        for (const auto& cell : g_records[i].cells)
            if (cell.load(std::memory_order_seq_cst) == object)
                return true;
    return false;
}

}  // namespace Halvane::Transforms::detail
