#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace Ombrin {

/// The time limits of one HTTP transfer, checked whenever the transfer reports its progress. A
/// transfer ends when no byte moved, up or down, for the stall limit, or when it has taken longer
/// than its deadline altogether: a base plus a time per MiB of what it moves (the bytes it sends
/// and the reply's announced length, at most the reply cap), so that a large file is given
/// longer while a peer that drips a byte now and then cannot hold a small one.
/// Thread rule: belongs to one transfer and is used on the thread that runs it.
class TransferWatch {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Limits {
        std::chrono::milliseconds stall;
        std::chrono::milliseconds deadlineBase;
        std::chrono::milliseconds deadlinePerMiB;
        std::uint64_t replyCap;  // the most of an announced reply length that widens the deadline
    };

    enum class Verdict { Going, Stalled, PastDeadline };

    /// The limits the developer settings give, with `replyCap`; values below 1 ms count as 1 ms
    /// for the stall limit and the base, as 0 for the time per MiB.
    static Limits fromSettings(std::uint64_t replyCap);

    /// The deadline of a transfer that moves `bytes`: `base` plus `perMiB` for each MiB, parts of
    /// a MiB in proportion; saturates at the largest duration instead of overflowing.
    static std::chrono::milliseconds deadlineFor(std::uint64_t bytes, std::chrono::milliseconds base,
                                                 std::chrono::milliseconds perMiB);

    /// Starts both limits at the clock's present.
    explicit TransferWatch(const Limits& limits, Clock clock = &std::chrono::steady_clock::now);

    /// Takes the totals the transfer reports (0 for a length not known yet) and answers whether
    /// it may go on. Once it has answered a limit, it keeps answering it.
    Verdict check(std::uint64_t sendTotal, std::uint64_t sent, std::uint64_t replyTotal, std::uint64_t received);

    Verdict verdict() const { return m_verdict; }
    /// The deadline for what the transfer has announced so far.
    std::chrono::milliseconds deadline() const { return m_deadline; }
    /// The limit that ended the transfer, in words ("no byte moved for 1000 ms", "the transfer
    /// took longer than its deadline of 2000 ms"); empty while it goes on.
    std::string reason() const;

private:
    Limits m_limits;
    Clock m_clock;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastProgress;
    std::uint64_t m_lastMoved = 0;
    std::chrono::milliseconds m_deadline;
    Verdict m_verdict = Verdict::Going;
};

}  // namespace Ombrin
