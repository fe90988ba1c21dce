#pragma once

#include "BenchThreads.h"
#include "ParallelAnchor.h"

#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace PlyraBench {

/// What this machine gives share-nothing work on several threads at the moment it is measured:
/// 256 tasks, each a dependent chain of floating-point operations on its own registers, no
/// memory shared, no data handed between threads. On a loaded or shared machine this falls as
/// much as any of our rows, so a row's efficiency means something only beside a ceiling taken
/// in the same minute: `of_ceiling` (the row's efficiency over the ceiling's) is the figure that
/// counts, its plain `efficiency` the one that an idle machine gives.
namespace ceiling {

constexpr int kTasks = 256;
constexpr int kChain = 1 << 16;

// One task: four independent chains (so a core's floating-point units stay busy) of
// multiply-adds whose values stay bounded.
inline double chain(int task) {
    double a = 1.0 + task * 1e-6, b = 0.5, c = 0.25, d = 0.125;
    for (int i = 0; i < kChain; ++i) {
        a = a * 0.999999 + 1e-7;
        b = b * 0.999998 + 2e-7;
        c = c * 0.999997 + 3e-7;
        d = d * 0.999996 + 4e-7;
    }
    return a + b + c + d;
}

// One cache line per task, so that writing the results shares no line either.
struct alignas(64) Slot {
    double value = 0.0;
};

}  // namespace ceiling

/// The seconds one run of the ceiling's work takes on at most `threads` oneTBB threads.
inline double ceilingSeconds(int threads) {
    const ThreadLimit limit(threads);
    std::vector<ceiling::Slot> slots(ceiling::kTasks);
    const double seconds = secondsOf([&] {
        tbb::parallel_for(
            tbb::blocked_range<int>(0, ceiling::kTasks, 1),
            [&](const tbb::blocked_range<int>& range) {
                for (int task = range.begin(); task != range.end(); ++task)
                    slots[std::size_t(task)].value = ceiling::chain(task);
            },
            tbb::simple_partitioner());
    });
    benchmark::DoNotOptimize(slots.data());
    return seconds;
}

namespace ceiling {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace ceiling

/// The efficiency of `threads` threads on one piece of work: its one-thread time over `threads`
/// times its time on them (1 is a perfect speed-up).
inline double efficiencyOf(double oneThreadSeconds, double threadsSeconds, int threads) {
    return oneThreadSeconds / (double(threads) * threadsSeconds);
}

/// The medians `reportScaling` measured: seconds a run of the row's work on one thread and on
/// the row's threads (both 0 where it measured nothing).
struct Scaling {
    double oneThread = 0.0;
    double threads = 0.0;
};

/// One run of a row's work (`oneRun(t)`, answering its seconds) on `t` threads, oneTBB limited to
/// `t`, timed after an untimed one of the same work on the same threads: the first run after a
/// change of thread count pays for waking the pool and for bringing the data into the new
/// threads' caches, which the row's own loop, warm after its first iteration, does not.
inline double warmRunSeconds(const std::function<double(int)>& oneRun, int t) {
    const ThreadLimit limit(t);
    oneRun(t);
    return oneRun(t);
}

/// For a row on several threads, after its benchmark loop: runs the row's work (`oneRun(t)`, one
/// run on `t` threads answering its seconds; oneTBB is limited to `t` around it, so a row on
/// oneTBB may ignore the argument, and a row whose threads are its own starts `t` of them) and
/// the ceiling's, each on one thread and on `threads`, interleaved, and sets the counters
/// `efficiency` (the row's), `ceiling` (the ceiling's efficiency measured beside it) and
/// `of_ceiling` (the first over the second). Every timed run follows an untimed one of the same
/// work on the same threads. It takes rounds until three are done or a second has passed, at
/// least one; the median of each is used, and the row's two are answered. Rows on
/// one thread and rows that failed are left as they are.
inline Scaling reportScaling(benchmark::State& state, int threads, const std::function<double(int)>& oneRun) {
    if (threads <= 1 || state.error_occurred())
        return {};
    std::vector<double> rowMany, rowOne, ceilingMany, ceilingOne;
    const auto rowSeconds = [&](int t) { return warmRunSeconds(oneRun, t); };
    const auto ceilingWarm = [](int t) {
        ceilingSeconds(t);
        return ceilingSeconds(t);
    };
    double spent = 0.0;
    while (rowMany.size() < 3 && (rowMany.empty() || spent < 1.0)) {
        ceilingMany.push_back(ceilingWarm(threads));
        rowOne.push_back(rowSeconds(1));
        ceilingOne.push_back(ceilingWarm(1));
        rowMany.push_back(rowSeconds(threads));
        spent += 2 * (rowOne.back() + rowMany.back() + ceilingOne.back() + ceilingMany.back());
    }
    const Scaling scaling{ceiling::median(rowOne), ceiling::median(rowMany)};
    const double row = efficiencyOf(scaling.oneThread, scaling.threads, threads);
    const double machine = efficiencyOf(ceiling::median(ceilingOne), ceiling::median(ceilingMany), threads);
    state.counters["efficiency"] = row;
    state.counters["ceiling"] = machine;
    state.counters["of_ceiling"] = row / machine;
    return scaling;
}

/// The mean seconds of one run of a row's work when `copies` runs of it go side by side, each on
/// a thread of its own in an arena of one thread (so no copy takes another's threads): what the
/// machine gives share-nothing runs of this very work at that moment. The mean, not the median:
/// a copy slowed by another process on its CPU counts as a parallel loop's share there does
/// (whose threads take over the work the slow one leaves). Each copy runs once untimed, waits
/// for the others, then once timed. `oneRun` must allow concurrent calls.
inline double copiesSeconds(int copies, const std::function<double(int)>& oneRun) {
    std::vector<double> seconds(static_cast<std::size_t>(copies));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(copies));
    for (int c = 0; c < copies; ++c) {
        threads.emplace_back([&, c] {
            tbb::task_arena arena(1);
            arena.execute([&] {
                oneRun(1);
                ready.fetch_add(1);
                while (ready.load() < copies)
                    std::this_thread::yield();
                seconds[static_cast<std::size_t>(c)] = oneRun(1);
            });
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    double sum = 0.0;
    for (double value : seconds)
        sum += value;
    return sum / double(copies);
}

/// For a row on several threads, after `reportScaling` (with its answer): also measures the row's
/// own share-nothing ceiling, `threads` copies of one run side by side (copiesSeconds),
/// interleaved with runs on the row's threads, and sets the counters `copies` (one thread's time
/// alone over a copy's: how much of one thread's speed share-nothing runs of this work keep) and
/// `of_copies` (a copy's time over `threads` times the row's time on its threads: 1 is all that
/// share-nothing runs of the same work get). The ceiling's chains keep their speed on this
/// machine's cores where work that loads and stores does not: one thread of it alone sometimes
/// runs up to 1.5 times faster than each of several, share-nothing copies included, so such a
/// row's `of_ceiling` swings with its one-thread sample; `of_copies` has the same work on both
/// sides. `oneRun` must allow concurrent calls (the copies share what the row reads).
inline void reportCopiesScaling(benchmark::State& state, int threads, const Scaling& scaling,
                                const std::function<double(int)>& oneRun) {
    if (threads <= 1 || scaling.threads <= 0.0 || state.error_occurred())
        return;
    std::vector<double> copies, many;
    for (int round = 0; round < 3; ++round) {
        copies.push_back(copiesSeconds(threads, oneRun));
        many.push_back(warmRunSeconds(oneRun, threads));
    }
    const double copy = ceiling::median(copies);
    state.counters["copies"] = scaling.oneThread / copy;
    state.counters["of_copies"] = copy / (double(threads) * ceiling::median(many));
}

/// For an anchor on several threads whose threads are ours to count (a library's calls spread
/// over our threads): reports its scaling as `reportScaling` does, then makes it an error row
/// when `secondsPerRun`, its time a run in the row's own loop, exceeds the one-thread time
/// measured there (ParallelAnchor.h).
inline void reportAnchorScaling(benchmark::State& state, int threads, double secondsPerRun,
                                const std::function<double(int)>& oneRun) {
    const Scaling scaling = reportScaling(state, threads, oneRun);
    if (scaling.oneThread > 0.0)
        rejectWhenSlowerThan(state, threads, secondsPerRun, scaling.oneThread);
}

/// The loop of an anchor row on several threads: one timed `run()` an iteration, then
/// `reportAnchorScaling` with the loop's mean time a run and further runs of the same work.
template <class Run>
void timeAnchorRow(benchmark::State& state, int threads, const Run& run) {
    double seconds = 0.0;
    for (auto _ : state)
        seconds += secondsOf(run);
    reportAnchorScaling(state, threads, seconds / double(state.iterations()), [&](int) { return secondsOf(run); });
}

/// What a row on several threads stands for: our code, or an anchor to set it beside.
enum class RowKind { ours, anchor };

/// `reportScaling` for a row of ours, `reportAnchorScaling` for an anchor.
inline void reportScaling(benchmark::State& state, RowKind kind, int threads, double secondsPerRun,
                          const std::function<double(int)>& oneRun) {
    if (kind == RowKind::anchor)
        reportAnchorScaling(state, threads, secondsPerRun, oneRun);
    else
        reportScaling(state, threads, oneRun);
}

/// The ceiling's own row: one run of its work per iteration on the row's threads (argument 0 is
/// all usable CPUs); on several threads it reports its efficiency against one thread measured
/// beside it. Every benchmark program with rows on several threads registers it with
/// PLYRA_SHARE_NOTHING_CEILING(), so that `--benchmark_enable_random_interleaving` runs its
/// repetitions among theirs.
inline void shareNothingCeiling(benchmark::State& state) {
    const int threads = threadCount(state.range(0));
    for (auto _ : state)
        state.SetIterationTime(ceilingSeconds(threads));
    if (threads <= 1)
        return;
    std::vector<double> one, many;
    for (int i = 0; i < 3; ++i) {
        ceilingSeconds(1);
        one.push_back(ceilingSeconds(1));
        ceilingSeconds(threads);
        many.push_back(ceilingSeconds(threads));
    }
    state.counters["efficiency"] = efficiencyOf(ceiling::median(one), ceiling::median(many), threads);
}

}  // namespace PlyraBench

/// Registers the share-nothing ceiling row, on one thread and on all, in a benchmark program.
#define PLYRA_SHARE_NOTHING_CEILING()                                                                                  \
    BENCHMARK(PlyraBench::shareNothingCeiling)                                                                         \
        ->Name("shareNothingCeiling")                                                                                  \
        ->Arg(1)                                                                                                       \
        ->Arg(0)                                                                                                       \
        ->ArgName("threads")                                                                                           \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond)
