#include "Common/LoopTeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The team's threads hand each round over through atomics of their own: these tests hold them
// to what the header promises, under ThreadSanitizer a missing hand-over is a report.
namespace {

// A smoothing over neighbours, round after round: every round reads what other threads wrote
// in the one before. Answers the values after `rounds` rounds on the team, and counts in `runs`
// how often each index ran.
std::vector<double> smoothOnTeam(Common::LoopTeam& team, const std::vector<double>& start, int rounds,
                                 std::vector<int>& runs) {
    const int count = static_cast<int>(start.size());
    std::vector<double> values = start;
    std::vector<double> next(start.size());
    runs.assign(start.size(), 0);
    for (int r = 0; r < rounds; ++r) {
        team.run([&](const Common::IndexRange& range) {
            for (int i = range.begin(); i < range.end(); ++i) {
                const std::size_t at = static_cast<std::size_t>(i);
                const double left = i > 0 ? values[at - 1] : values[at];
                const double right = i + 1 < count ? values[at + 1] : values[at];
                next[at] = (left + values[at] + right) / 3.0;
                ++runs[at];
            }
        });
        values.swap(next);
    }
    return values;
}

std::vector<double> smoothOnOneThread(std::vector<double> values, int rounds) {
    const std::size_t count = values.size();
    std::vector<double> next(count);
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t i = 0; i < count; ++i)
            next[i] =
                ((i > 0 ? values[i - 1] : values[i]) + values[i] + (i + 1 < count ? values[i + 1] : values[i])) / 3.0;
        values.swap(next);
    }
    return values;
}

std::vector<double> startValues(int count) {
    std::vector<double> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t>(i)] = double(i % 97) - 48.0;
    return values;
}

TEST(LoopTeam, RoundsSeeWhatTheRoundBeforeWroteAndRunEveryIndexOnce) {
    struct Case {
        int count, grain;
    };
    // Fewer ranges than threads, a last range cut short, many ranges a thread.
    const Case cases[] = {{3, 1}, {1000, 64}, {20000, 64}, {20001, 7}};
    constexpr int kRounds = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " by " + std::to_string(c.grain));
        Common::LoopTeam team(0, c.count, c.grain);
        EXPECT_GE(team.threads(), 1);
        EXPECT_LE(team.threads(), (c.count + c.grain - 1) / c.grain);
        const std::vector<double> start = startValues(c.count);
        std::vector<int> runs;
        const std::vector<double> values = smoothOnTeam(team, start, kRounds, runs);
        const std::vector<double> expected = smoothOnOneThread(start, kRounds);
        for (int i = 0; i < c.count; ++i) {
            ASSERT_EQ(runs[static_cast<std::size_t>(i)], kRounds) << i;
            ASSERT_EQ(values[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)]) << i;
        }
    }
}

TEST(LoopTeam, TheCallersThreadRunsTheRoundsWhenThePoolHasNoThreadForTheTeam) {
    // Every thread of the pool is held until the rounds are over, so that the team's threads
    // cannot start before then: the caller's thread must take every range itself, and the
    // team's threads, started at the end, must find the rounds over.
    const int workers = Common::parallelism() - 1;
    std::atomic<int> held{0};
    std::atomic<bool> release{false};
    Common::TaskGroup holders;
    for (int w = 0; w < workers; ++w)
        holders.run([&] {
            held.fetch_add(1);
            while (!release.load())
                std::this_thread::yield();
        });
    // The holders normally take every thread within microseconds; where some do not, the test
    // still checks the rounds, on whatever threads the team got.
    for (int spins = 0; held.load() < workers && spins < 1000000; ++spins)
        std::this_thread::yield();
    const std::vector<double> start = startValues(5000);
    std::vector<int> runs;
    std::vector<double> values;
    {
        Common::LoopTeam team(0, 5000, 64);
        values = smoothOnTeam(team, start, 25, runs);
        release.store(true);
    }
    holders.wait();
    const std::vector<double> expected = smoothOnOneThread(start, 25);
    for (std::size_t i = 0; i < start.size(); ++i) {
        ASSERT_EQ(runs[i], 25) << i;
        ASSERT_EQ(values[i], expected[i]) << i;
    }
}

TEST(LoopTeam, AFailureReachesTheCallerAndTheNextRoundRunsWhole) {
    constexpr int kCount = 10000;
    Common::LoopTeam team(0, kCount, 16);
    std::vector<int> runs(kCount, 0);
    const std::string text(300, 'x');  // on the heap: the message must arrive whole
    try {
        team.run([&](const Common::IndexRange& range) {
            for (int i = range.begin(); i < range.end(); ++i) {
                if (i == 4321)
                    throw std::runtime_error(text);
                ++runs[static_cast<std::size_t>(i)];
            }
        });
        FAIL() << "the failure did not reach the caller";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(failure.what(), text);
    }
    runs.assign(kCount, 0);
    team.run([&](const Common::IndexRange& range) {
        for (int i = range.begin(); i < range.end(); ++i)
            ++runs[static_cast<std::size_t>(i)];
    });
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(runs[static_cast<std::size_t>(i)], 1) << i;
}

TEST(LoopTeam, AnEmptyRangeRunsNothing) {
    Common::LoopTeam team(5, 5, 64);
    bool ran = false;
    team.run([&](const Common::IndexRange&) { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(team.threads(), 1);
}

}  // namespace
