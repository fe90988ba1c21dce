/*
 * Decides from byte counts and a clock whether a transfer may go on. fromSettings makes the
 * limits, the constructor starts both of them, and check recomputes the deadline, notes progress
 * and stores the verdict that reason puts into words. No timer runs in between, so a passed limit
 * is noticed only at the next check.
 */
#include "DeviceManager/Ombrin/transfer/TransferWatch.h"
#include "DeviceManager/Ombrin/transfer/TransferSettings.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Ombrin {

TransferWatch::Limits TransferWatch::fromSettings(std::uint64_t replyCap) {
    Limits limits;
    limits.stall = std::chrono::milliseconds(std::max(1, OmbrinSettings::ombrinHttpStallTimeoutMs.value()));
    limits.deadlineBase = std::chrono::milliseconds(std::max(1, OmbrinSettings::ombrinHttpDeadlineBaseMs.value()));
    limits.deadlinePerMiB = std::chrono::milliseconds(std::max(0, OmbrinSettings::ombrinHttpDeadlineMsPerMiB.value()));
    limits.replyCap = replyCap;
    return limits;
}

std::chrono::milliseconds TransferWatch::deadlineFor(std::uint64_t bytes, std::chrono::milliseconds base,
                                                     std::chrono::milliseconds perMiB) {
    using Rep = std::chrono::milliseconds::rep;
    constexpr unsigned __int128 kMost = static_cast<unsigned __int128>(std::numeric_limits<Rep>::max());
    // In 128 bits, 2^64 bytes at 2^63 ms per MiB cannot overflow before the clamp.
    const unsigned __int128 extra = static_cast<unsigned __int128>(bytes) *
                                    static_cast<std::uint64_t>(std::max<Rep>(0, perMiB.count())) / (1024u * 1024u);
    // With a base of 60000 ms and 8000 ms per MiB, 3 MiB gives 24000 + 60000 = 84000 ms.
    const unsigned __int128 total = extra + static_cast<std::uint64_t>(std::max<Rep>(0, base.count()));
    return std::chrono::milliseconds(static_cast<Rep>(std::min(total, kMost)));
}

// Members initialise in declaration order: m_clock must stay declared before m_start, which calls
// it, and m_start before m_lastProgress.
TransferWatch::TransferWatch(const Limits& limits, Clock clock)
    : m_limits(limits), m_clock(std::move(clock)), m_start(m_clock()), m_lastProgress(m_start),
      m_deadline(deadlineFor(0, limits.deadlineBase, limits.deadlinePerMiB)) {}

TransferWatch::Verdict TransferWatch::check(std::uint64_t sendTotal, std::uint64_t sent, std::uint64_t replyTotal,
                                            std::uint64_t received) {
    if (m_verdict != Verdict::Going)
        return m_verdict;
    const auto now = m_clock();
    const std::uint64_t announced = std::min(replyTotal, m_limits.replyCap);
    // The sum saturates, since a wrapped one would give a huge transfer a short deadline.
    const std::uint64_t payload = sendTotal > std::numeric_limits<std::uint64_t>::max() - announced
                                      ? std::numeric_limits<std::uint64_t>::max()
                                      : sendTotal + announced;
    m_deadline = deadlineFor(payload, m_limits.deadlineBase, m_limits.deadlinePerMiB);
    const std::uint64_t moved = sent + received;
    // Any change of the sum restarts the stall limit; the first check with no byte moved does not.
    if (moved != m_lastMoved) {
        m_lastMoved = moved;
        m_lastProgress = now;
    }
    // The deadline is tested first and so wins when both limits have passed; a time exactly at a
    // limit still goes on.
    if (now - m_start > m_deadline)
        m_verdict = Verdict::PastDeadline;
    else if (now - m_lastProgress > m_limits.stall)
        m_verdict = Verdict::Stalled;
    return m_verdict;
}

std::string TransferWatch::reason() const {
    switch (m_verdict) {
    case Verdict::Going: return std::string();
    case Verdict::Stalled: return "no byte moved for " + std::to_string(m_limits.stall.count()) + " ms";
    // m_deadline still holds the value that was passed, as check returns early after a verdict.
    case Verdict::PastDeadline:
        return "the transfer took longer than its deadline of " + std::to_string(m_deadline.count()) + " ms";
    }
    return std::string();
}

}  // namespace Ombrin
