// The stall limit and the deadline of one HTTP transfer, on a clock the test moves.
#include "DeviceManager/Ombrin/transfer/TransferWatch.h"

#include "TestSettings.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

using Ombrin::TransferWatch;
using std::chrono::milliseconds;
using Verdict = TransferWatch::Verdict;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// A clock that stands still until the test moves it.
struct TestClock {
    std::chrono::steady_clock::time_point now{};
    // The returned function keeps a pointer to this object, so the clock must stay in place and
    // outlive the watch that calls it.
    TransferWatch::Clock function() {
        return [this] { return now; };
    }
};

// The arguments follow the field order of Limits: stall, base, time per MiB, reply cap.
TransferWatch::Limits limits(int stallMs, int baseMs, int perMiBMs, std::uint64_t replyCap = kMiB) {
    return {milliseconds(stallMs), milliseconds(baseMs), milliseconds(perMiBMs), replyCap};
}

struct DeadlineCase {
    std::uint64_t bytes;
    long long baseMs, perMiBMs, expectedMs;
};

}  // namespace

TEST(TransferWatch, TheDeadlineIsTheBasePlusTimePerMiBOfPayload) {
    constexpr long long kMost = std::numeric_limits<milliseconds::rep>::max();
    // The expected value is the base plus bytes times the rate, divided by one MiB: 3.5 MiB at
    // 1000 ms gives 3500, and 64 MiB at 8000 ms on a base of 60000 gives 572000. With the largest
    // inputs the result stays at the largest count that milliseconds hold instead of wrapping
    // round.
    const DeadlineCase cases[] = {
        {0, 60000, 8000, 60000},
        {kMiB, 60000, 8000, 68000},
        {kMiB / 2, 2000, 8000, 6000},
        {7 * kMiB / 2, 0, 1000, 3500},
        {1, 2000, 8000, 2000},  // parts of a millisecond round down
        {64 * kMiB, 60000, 8000, 572000},
        {std::numeric_limits<std::uint64_t>::max(), kMost, kMost, kMost},
        {std::numeric_limits<std::uint64_t>::max(), 0, 1,
         static_cast<long long>(std::numeric_limits<std::uint64_t>::max() / kMiB)},
        {kMiB, 2000, -5, 2000},  // a negative time per MiB counts as none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes at " + std::to_string(c.perMiBMs) + " ms per MiB");
        EXPECT_EQ(TransferWatch::deadlineFor(c.bytes, milliseconds(c.baseMs), milliseconds(c.perMiBMs)).count(),
                  c.expectedMs);
    }
}

TEST(TransferWatch, TakesItsLimitsFromTheDeveloperSettings) {
    {
        // Read before any setting is changed in this test, so these are the values that apply by
        // default. The reply cap comes from the argument and not from a setting.
        const TransferWatch::Limits defaults = TransferWatch::fromSettings(kMiB);
        EXPECT_EQ(defaults.stall, milliseconds(60000));
        EXPECT_EQ(defaults.deadlineBase, milliseconds(60000));
        EXPECT_EQ(defaults.deadlinePerMiB, milliseconds(8000));
        EXPECT_EQ(defaults.replyCap, kMiB);
    }
    // Values that are too low are raised, not rejected: the stall limit and the base become at
    // least 1 ms, the time per MiB at least 0.
    OmbrinTest::TestSettings settings;
    settings.set("ombrinHttpStallTimeoutMs", 0);
    settings.set("ombrinHttpDeadlineBaseMs", -1);
    settings.set("ombrinHttpDeadlineMsPerMiB", -1);
    const TransferWatch::Limits floor = TransferWatch::fromSettings(7);
    EXPECT_EQ(floor.stall, milliseconds(1));
    EXPECT_EQ(floor.deadlineBase, milliseconds(1));
    EXPECT_EQ(floor.deadlinePerMiB, milliseconds(0));
    EXPECT_EQ(floor.replyCap, 7u);
}

namespace {

// One progress report: the clock's time and the totals the transfer reports then.
struct Report {
    // Counted from the creation of the watch, not from the previous report. The byte counts are
    // running totals too, so a report that repeats them means that nothing moved in between.
    int atMs;
    std::uint64_t sendTotal, sent, replyTotal, received;
    Verdict expected;
};

struct WatchCase {
    const char* name;
    TransferWatch::Limits limits;
    std::vector<Report> reports;
    const char* reason;
};

}  // namespace

TEST(TransferWatch, EndsATransferAtItsStallLimitOrItsDeadline) {
    // Both limits are inclusive: with a deadline of 2000 ms the watch is still going at 2000 and
    // past it at 2001. In the second case the 10 sent bytes are first seen at 500, so the stall
    // limit runs to 1500 and trips at 1501. Two MiB sent at 1000 ms each widen 2000 to 4000,
    // whereas an announced 1000 MiB counts as the cap of one MiB and gives 3000. In the last case
    // bytes that arrive after the stall do not revive the transfer.
    const WatchCase cases[] = {
        {"a byte every 100 ms passes no stall limit, only the deadline",
         limits(1000, 2000, 0),
         {{100, 10, 10, 0, 1, Verdict::Going},
          {1000, 10, 10, 0, 10, Verdict::Going},
          {2000, 10, 10, 0, 20, Verdict::Going},
          {2001, 10, 10, 0, 21, Verdict::PastDeadline}},
         "the transfer took longer than its deadline of 2000 ms"},
        {"silence after the request ends at the stall limit",
         limits(1000, 2000, 0),
         {{500, 10, 10, 0, 0, Verdict::Going},
          {1500, 10, 10, 0, 0, Verdict::Going},
          {1501, 10, 10, 0, 0, Verdict::Stalled}},
         "no byte moved for 1000 ms"},
        {"the last byte starts the stall limit again",
         limits(1000, 60000, 0),
         {{900, 10, 10, 0, 0, Verdict::Going},
          {1500, 10, 10, 0, 3, Verdict::Going},
          {2500, 10, 10, 0, 3, Verdict::Going},
          {2501, 10, 10, 0, 3, Verdict::Stalled}},
         "no byte moved for 1000 ms"},
        {"what is sent widens the deadline",
         limits(1000, 2000, 1000),
         {{900, 2 * kMiB, kMiB, 0, 0, Verdict::Going},
          {1800, 2 * kMiB, 2 * kMiB, 0, 0, Verdict::Going},
          {2700, 2 * kMiB, 2 * kMiB, 0, 5, Verdict::Going},
          {3600, 2 * kMiB, 2 * kMiB, 0, 9, Verdict::Going},
          {4001, 2 * kMiB, 2 * kMiB, 0, 10, Verdict::PastDeadline}},
         "the transfer took longer than its deadline of 4000 ms"},
        {"an announced reply widens it up to the reply cap only",
         limits(1000, 2000, 1000, kMiB),
         {{900, 0, 0, 1000 * kMiB, 1, Verdict::Going},
          {1800, 0, 0, 1000 * kMiB, 2, Verdict::Going},
          {2700, 0, 0, 1000 * kMiB, 3, Verdict::Going},
          {3001, 0, 0, 1000 * kMiB, 4, Verdict::PastDeadline}},
         "the transfer took longer than its deadline of 3000 ms"},
        {"a limit once passed stays passed",
         limits(1000, 2000, 0),
         {{1001, 10, 0, 0, 0, Verdict::Stalled}, {1100, 10, 10, 0, 5, Verdict::Stalled}},
         "no byte moved for 1000 ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestClock clock;
        const auto start = clock.now;
        // Time counts from here, while the clock still stands at its start: in the last case
        // nothing moves and the stall limit trips at 1001.
        TransferWatch watch(c.limits, clock.function());
        EXPECT_EQ(watch.verdict(), Verdict::Going);
        EXPECT_EQ(watch.reason(), "");
        for (const auto& report : c.reports) {
            SCOPED_TRACE(report.atMs);
            clock.now = start + milliseconds(report.atMs);
            EXPECT_EQ(watch.check(report.sendTotal, report.sent, report.replyTotal, report.received), report.expected);
        }
        // Read after the last report, so the reason must belong to the limit that was passed
        // first.
        EXPECT_EQ(watch.reason(), c.reason);
    }
}
