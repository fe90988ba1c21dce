#include "Common/ParallelFor.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// oneTBB runs the bodies from a file that the thread-sanitizer build leaves uninstrumented, so
// these tests hold the hand-over marks to what they promise: plain data written before a loop,
// a group's run() or a one-time build is seen by the bodies, and what the bodies write (or the
// failure they throw) is seen after the return. Under ThreadSanitizer a missing mark is a report.
namespace {

TEST(ParallelFor, BodiesSeeTheCallersDataAndTheCallerSeesTheirs) {
    constexpr int kCount = 200000;
    std::vector<int> in(kCount);
    for (int i = 0; i < kCount; ++i)
        in[static_cast<std::size_t>(i)] = i;
    std::vector<int> out(kCount, -1);
    Common::parallelFor(0, kCount,
                        [&](int i) { out[static_cast<std::size_t>(i)] = 2 * in[static_cast<std::size_t>(i)]; });
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], 2 * i) << i;
}

TEST(ParallelFor, RangesCoverEveryIndexOnce) {
    struct Case {
        int begin, end, grain;
    };
    const Case cases[] = {{0, 100000, 1}, {-50, 50, 7}, {3, 4, 16}, {0, 1000, 0}, {10, 10, 4}, {10, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.begin) + ".." + std::to_string(c.end) + " grain " + std::to_string(c.grain));
        const int size = c.end > c.begin ? c.end - c.begin : 0;
        std::vector<int> seen(static_cast<std::size_t>(size), 0);
        std::atomic<int> calls{0};
        Common::parallelForRanges(c.begin, c.end, c.grain, [&](const Common::IndexRange& range) {
            ++calls;
            EXPECT_LT(range.begin(), range.end());
            EXPECT_EQ(range.size(), range.end() - range.begin());
            for (int i = range.begin(); i < range.end(); ++i)
                ++seen[static_cast<std::size_t>(i - c.begin)];
        });
        EXPECT_EQ(calls.load() == 0, size == 0);
        for (int i = 0; i < size; ++i)
            ASSERT_EQ(seen[static_cast<std::size_t>(i)], 1) << i;
    }
}

TEST(ParallelFor, LoopsWithAnAffinityCoverEveryIndexOnceWhateverTheSizeBefore) {
    // One affinity through loops of other sizes and grains: what it remembers of the last loop
    // never drops or repeats an index of the next.
    struct Case {
        int begin, end, grain;
    };
    const Case cases[] = {{0, 100000, 64}, {0, 100000, 64}, {0, 650, 64}, {-50, 50, 7},
                          {3, 4, 16},      {0, 1000, 0},    {10, 10, 4},  {0, 22400, 64}};
    Common::LoopAffinity affinity;
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.begin) + ".." + std::to_string(c.end) + " grain " + std::to_string(c.grain));
            const int size = c.end > c.begin ? c.end - c.begin : 0;
            std::vector<int> seen(static_cast<std::size_t>(size), 0);
            Common::parallelForRanges(c.begin, c.end, c.grain, affinity, [&](const Common::IndexRange& range) {
                EXPECT_LT(range.begin(), range.end());
                for (int i = range.begin(); i < range.end(); ++i)
                    ++seen[static_cast<std::size_t>(i - c.begin)];
            });
            for (int i = 0; i < size; ++i)
                ASSERT_EQ(seen[static_cast<std::size_t>(i)], 1) << i;
        }
    }
}

TEST(ParallelFor, PassesWithAnAffinitySeeWhatThePassBeforeWroteOnOtherThreads) {
    // A smoothing over neighbours, pass after pass, as an iterative calculation runs it: every
    // pass reads what other threads wrote in the one before (a missing hand-over mark is a
    // report under ThreadSanitizer) and gives the result of the same passes on one thread.
    constexpr int kCount = 20000;
    constexpr int kPasses = 30;
    const auto pass = [](const std::vector<double>& from, std::vector<double>& to, int i) {
        const std::size_t at = static_cast<std::size_t>(i);
        const double left = i > 0 ? from[at - 1] : from[at];
        const double right = i + 1 < kCount ? from[at + 1] : from[at];
        to[at] = (left + from[at] + right) / 3.0;
    };
    std::vector<double> start(kCount);
    for (int i = 0; i < kCount; ++i)
        start[static_cast<std::size_t>(i)] = double(i % 97) - 48.0;
    std::vector<double> expected = start;
    std::vector<double> scratch(kCount);
    for (int p = 0; p < kPasses; ++p) {
        for (int i = 0; i < kCount; ++i)
            pass(expected, scratch, i);
        expected.swap(scratch);
    }
    std::vector<double> values = start;
    std::vector<double> next(kCount);
    Common::LoopAffinity affinity;
    for (int p = 0; p < kPasses; ++p) {
        Common::parallelForRanges(0, kCount, 64, affinity, [&](const Common::IndexRange& range) {
            for (int i = range.begin(); i < range.end(); ++i)
                pass(values, next, i);
        });
        values.swap(next);
    }
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(values[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)]) << i;
}

TEST(ParallelFor, AFailureOfABodyReachesTheCallerWhole) {
    const std::string text(300, 'x');  // longer than a short string: the message is on the heap
    try {
        Common::parallelFor(0, 10000, [&](int i) {
            if (i == 7777)
                throw std::runtime_error(text + std::to_string(i));
        });
        FAIL() << "the failure went unseen";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(failure.what(), text + "7777");
    }
}

// The threads of this process, as the system lists them.
int threadCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// A thread of the test's own, held until the object goes. Started before threads are counted:
// ThreadSanitizer starts a thread of its own with the first thread of the process.
class HeldThread {
public:
    HeldThread()
        : m_thread([this] {
              std::unique_lock<std::mutex> lock(m_mutex);
              m_changed.wait(lock, [this] { return m_released; });
          }) {}
    ~HeldThread() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    HeldThread(const HeldThread&) = delete;
    HeldThread& operator=(const HeldThread&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    std::thread m_thread;  // last: the members it uses are made before it starts
};

// Loops that keep every thread of the pool busy for a while.
void busyLoops() {
    for (int round = 0; round < 20; ++round) {
        std::vector<double> out(20000);
        Common::parallelFor(0, 20000, [&](int i) {
            double value = i;
            for (int k = 0; k < 200; ++k)
                value = std::sqrt(value + k);
            out[static_cast<std::size_t>(i)] = value;
        });
    }
}

// In a new process, where oneTBB has started no thread yet: the start-up call starts one thread
// for every slot but the caller's, and loops after it, from this thread and from four threads
// of their own at once, start none.
TEST(ParallelWorkers, StartedAtOnceTheyLeaveNoThreadForALaterLoopToStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh, without the pool
    const auto run = [] {
        const HeldThread first;
        const int before = threadCount();
        const Common::WorkerStart start = Common::startParallelWorkers(std::chrono::seconds(60));
        if (!start.complete())
            return 2;
        const int started = threadCount();
        if (started - before != start.slots - 1)
            return 3;
        constexpr int kCallers = 4;
        std::mutex mutex;
        std::condition_variable changed;
        int finished = 0;
        bool counted = false;
        std::vector<std::thread> callers;
        for (int c = 0; c < kCallers; ++c)
            callers.emplace_back([&] {
                busyLoops();
                std::unique_lock<std::mutex> lock(mutex);
                ++finished;
                changed.notify_all();
                changed.wait(lock, [&] { return counted; });  // alive while they are counted
            });
        busyLoops();
        int during = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return finished == kCallers; });
            during = threadCount();
            counted = true;
            changed.notify_all();
        }
        for (std::thread& caller : callers)
            caller.join();
        return during == started + kCallers ? 0 : 4;
    };
    EXPECT_EXIT(std::_Exit(run()), testing::ExitedWithCode(0), "");
}

// Where threads run short, the start-up call starts what it can, all on the calling thread,
// and the loops keep to those: nothing ends the process, no loop starts a thread.
TEST(ParallelWorkers, WhereThreadsRunShortTheLoopsKeepToThoseThatStarted) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the threads run short under a limit on the processes of a user of its own (nobody), "
                        "which only root can become";
    if (std::thread::hardware_concurrency() < 4)
        GTEST_SKIP() << "fewer than four processors: the start-up call starts too few threads to run short";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 2;
        const HeldThread first;
        const int before = threadCount();
        // Two threads besides these, less what other processes of the user hold.
        const rlim_t threads = static_cast<rlim_t>(before) + 2;
        const rlimit limit{threads, threads};
        if (::setrlimit(RLIMIT_NPROC, &limit) != 0)
            return 3;
        const Common::WorkerStart start = Common::startParallelWorkers(std::chrono::seconds(60));
        if (start.complete() || start.running < 1 || start.running > 3)
            return 4;
        const int started = threadCount();
        if (started != before + start.running - 1)
            return 5;
        busyLoops();
        return threadCount() == started ? 0 : 6;
    };
    EXPECT_EXIT(std::_Exit(run()), testing::ExitedWithCode(0), "");
}

TEST(TaskGroup, TasksSeeWhatCameBeforeRunAndWaitSeesWhatTheyDid) {
    constexpr int kTasks = 64;
    std::vector<int> in(kTasks);
    std::vector<std::string> out(kTasks);
    Common::TaskGroup group;
    for (int t = 0; t < kTasks; ++t) {
        in[static_cast<std::size_t>(t)] = t * 3;
        group.run([&in, &out, t] {
            std::vector<int> row(1000);
            Common::parallelFor(0, 1000, [&](int i) { row[static_cast<std::size_t>(i)] = i; });
            out[static_cast<std::size_t>(t)] = std::to_string(in[static_cast<std::size_t>(t)] + row[999]);
        });
    }
    group.wait();
    for (int t = 0; t < kTasks; ++t)
        EXPECT_EQ(out[static_cast<std::size_t>(t)], std::to_string(t * 3 + 999));
}

// A failure cancels the tasks that have not started; the waiter gets it whole, and the group
// runs again afterwards.
TEST(TaskGroup, AFailedTaskIsRethrownByWaitAndTheGroupRunsAgain) {
    const std::string text(200, 'y');
    Common::TaskGroup group;
    group.run([&text] { throw std::runtime_error(text); });
    try {
        group.wait();
        FAIL() << "the failure went unseen";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(failure.what(), text);
    }
    std::string after;
    group.run([&after] { after = std::string(100, 'z'); });
    group.wait();
    EXPECT_EQ(after, std::string(100, 'z'));
}

TEST(CallOnce, ManyCallersOneBuildAndEveryCallerSeesItsResult) {
    constexpr int kCallers = 16;
    constexpr int kValues = 50000;
    Common::OnceFlag flag;
    int builds = 0;  // plain: two builds at once would be a report
    std::vector<int> values;
    std::atomic<int> ready{0};
    std::vector<long long> sums(kCallers, 0);
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            ++ready;
            while (ready.load() < kCallers)
                std::this_thread::yield();
            Common::callOnce(flag, [&] {
                ++builds;
                values.assign(kValues, 0);
                Common::parallelFor(0, kValues, [&](int i) { values[static_cast<std::size_t>(i)] = i; });
            });
            long long sum = 0;
            for (int v : values)
                sum += v;
            sums[static_cast<std::size_t>(c)] = sum;
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(builds, 1);
    for (int c = 0; c < kCallers; ++c)
        EXPECT_EQ(sums[static_cast<std::size_t>(c)], static_cast<long long>(kValues) * (kValues - 1) / 2) << c;
}

TEST(CallOnce, AFailedBuildLeavesTheFlagForTheNextCall) {
    Common::OnceFlag flag;
    int builds = 0;
    EXPECT_THROW(Common::callOnce(flag,
                                  [&] {
                                      ++builds;
                                      throw std::runtime_error("not yet");
                                  }),
                 std::runtime_error);
    Common::callOnce(flag, [&] { ++builds; });
    Common::callOnce(flag, [&] { ++builds; });
    EXPECT_EQ(builds, 2);
}

}  // namespace
