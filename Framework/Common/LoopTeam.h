#pragma once

#include "Common/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace Common {

/// A loop over the same indices run round after round, each round short (the averaging passes
/// of an iterative calculation, some tens of microseconds each on several threads): a loop a
/// round hands its ranges out through oneTBB and back every time, which on a few thousand
/// indices costs about what the threads gain. A team's threads stay for its life instead and
/// take each round the moment the caller starts it.
///
/// The ranges are split into one block per thread, and each thread takes the ranges of its own
/// block first, so that a range goes to the thread that ran it in the round before and its data
/// stays in that thread's cache; a thread then takes the ranges of other blocks that nobody has
/// begun. So no thread ever waits for a given other thread: where oneTBB runs fewer threads than
/// the team has (a lower limit, a busy pool), the caller's thread and those that run take every
/// range, and the others, started late, find the rounds over and end.
///
/// Threads: made, run and destroyed on one thread (the owner's); the bodies of a round run on
/// several threads at once, and everything the caller did before run() happens before them,
/// every body before run() returns. Where a body throws, the round's other ranges still run and
/// run() rethrows the first failure. Bodies must not wait for other parallel loops of the pool: a thread of the
/// team waits for the round's other ranges only when it has none left itself, but a body that
/// waits in oneTBB may be given another team thread's waiting loop and never come back.
class LoopTeam {
public:
    /// A team for rounds over [begin, end) in ranges of `grain` indices, with as many threads as
    /// there are ranges, at most what a loop started here may run on (parallelism()).
    LoopTeam(int begin, int end, int grain)
        : m_begin(begin), m_end(end), m_grain(std::max(1, grain)),
          m_ranges(end > begin ? (end - begin + m_grain - 1) / m_grain : 0),
          m_blocks(static_cast<std::size_t>(std::max(1, std::min(parallelism(), m_ranges)))) {
        const int threads = static_cast<int>(m_blocks.size());
        for (int b = 0; b < threads; ++b) {
            m_blocks[static_cast<std::size_t>(b)].first = static_cast<int>(std::int64_t(m_ranges) * b / threads);
            m_blocks[static_cast<std::size_t>(b)].last = static_cast<int>(std::int64_t(m_ranges) * (b + 1) / threads);
        }
        for (int b = 1; b < threads; ++b)
            m_helpers.run([this, b] { help(b); });
    }

    ~LoopTeam() {
        m_stop.store(true, std::memory_order_release);
        m_helpers.wait();
    }

    LoopTeam(const LoopTeam&) = delete;
    LoopTeam& operator=(const LoopTeam&) = delete;

    /// The threads the team has, the caller's included.
    int threads() const { return static_cast<int>(m_blocks.size()); }

    /// One round: body(range) for every range of the team's indices, once each.
    template <typename Body>
    void run(const Body& body) {
        if (m_ranges == 0)
            return;
        m_body = &body;
        m_call = [](const void* self, const IndexRange& range) { (*static_cast<const Body*>(self))(range); };
        const std::uint32_t round = ++m_round;
        for (Block& block : m_blocks)
            block.cursor.store(std::uint64_t(round) << 32 | std::uint32_t(block.first), std::memory_order_relaxed);
        m_done.store(0, std::memory_order_relaxed);
        m_published.store(round, std::memory_order_release);
        work(0, round);
        for (int spins = 0; m_done.load(std::memory_order_acquire) < m_ranges;)
            pause(spins);
        if (m_failed.load(std::memory_order_acquire)) {
            m_failed.store(false, std::memory_order_relaxed);
            m_failing.store(false, std::memory_order_relaxed);
            std::rethrow_exception(std::exchange(m_failure, nullptr));
        }
    }

private:
    // One thread's share of the ranges; `cursor` holds the round in its upper half and the next
    // range not taken in its lower, so that a thread still in an old round takes nothing of a
    // new one.
    struct alignas(64) Block {
        std::atomic<std::uint64_t> cursor{0};
        int first = 0;
        int last = 0;
    };

    static void pause(int& spins) {
        if (++spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            return;
        }
        std::this_thread::yield();
    }

    // The next range of `block` in `round`, or -1 when it has none left (or the round is over).
    int claim(Block& block, std::uint32_t round) {
        std::uint64_t seen = block.cursor.load(std::memory_order_relaxed);
        for (;;) {
            if (std::uint32_t(seen >> 32) != round || int(std::uint32_t(seen)) >= block.last)
                return -1;
            if (block.cursor.compare_exchange_weak(seen, seen + 1, std::memory_order_relaxed))
                return int(std::uint32_t(seen));
        }
    }

    // Runs the ranges of the round that are left, own block first.
    void work(int own, std::uint32_t round) {
        int ran = 0;
        const int threads = static_cast<int>(m_blocks.size());
        for (int k = 0; k < threads; ++k) {
            Block& block = m_blocks[static_cast<std::size_t>((own + k) % threads)];
            for (int range; (range = claim(block, round)) >= 0; ++ran) {
                const int begin = m_begin + range * m_grain;
                try {
                    m_call(m_body, IndexRange(begin, std::min(m_end, begin + m_grain)));
                } catch (...) {
                    if (!m_failing.exchange(true, std::memory_order_acq_rel)) {
                        m_failure = std::current_exception();
                        m_failed.store(true, std::memory_order_release);
                    }
                }
            }
        }
        if (ran > 0)
            m_done.fetch_add(ran, std::memory_order_acq_rel);
    }

    void help(int own) {
        std::uint32_t seen = 0;
        for (int spins = 0;;) {
            const std::uint32_t round = m_published.load(std::memory_order_acquire);
            if (round != seen) {
                seen = round;
                work(own, round);
                spins = 0;
            } else if (m_stop.load(std::memory_order_acquire)) {
                return;
            } else {
                pause(spins);
            }
        }
    }

    const int m_begin;
    const int m_end;
    const int m_grain;
    const int m_ranges;
    std::vector<Block> m_blocks;
    // The round's body: written by the caller before it publishes the round, read by the
    // threads only after they took one of its ranges.
    const void* m_body = nullptr;
    void (*m_call)(const void*, const IndexRange&) = nullptr;
    std::uint32_t m_round = 0;                  // the caller's count of rounds
    std::atomic<std::uint32_t> m_published{0};  // the round the threads may take
    std::atomic<int> m_done{0};                 // ranges of the round that have run
    std::atomic<bool> m_stop{false};
    // The first failure of a round: m_failing picks the one thread that writes it.
    std::atomic<bool> m_failing{false};
    std::atomic<bool> m_failed{false};
    std::exception_ptr m_failure;
    TaskGroup m_helpers;  // last: waited for before the rest goes
};

}  // namespace Common
