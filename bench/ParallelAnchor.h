#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <vector>

namespace PlyraBench {

/// The seconds `work()` takes on the steady clock.
template <typename Work>
double secondsOf(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// An anchor that runs on several threads is what those threads can do only while they make it
/// faster than one thread: when other processes share the CPUs, or the anchor's threads queue
/// for one lock, they wait on each other and the row would set our code beside a number that
/// says nothing. Given the anchor's time
/// per run on `threads` threads (measured in the row's own loop) and the same work's time on one
/// thread, this turns the row, when the first exceeds the second, into an error row that says
/// so, and otherwise reports the one-thread time as `one_thread_ms`. Rows on one thread and rows
/// that failed are left as they are. Call it after the benchmark loop.
inline void rejectWhenSlowerThan(benchmark::State& state, int threads, double secondsPerRun, double oneThreadSeconds) {
    if (threads <= 1 || state.error_occurred())
        return;
    state.counters["one_thread_ms"] = oneThreadSeconds * 1e3;
    if (secondsPerRun <= oneThreadSeconds)
        return;
    char message[160];
    std::snprintf(message, sizeof message,
                  "invalid anchor: %.3g ms a run on %d threads, slower than %.3g ms on one (its threads wait)",
                  secondsPerRun * 1e3, threads, oneThreadSeconds * 1e3);
    state.SkipWithError(message);
}

/// The same check for an anchor whose one-thread time is not measured yet: times `oneThreadRun`
/// (one run of the same work on one thread, answering its seconds) up to `runs` times, fewer
/// once a second has passed (at least once), and compares with their median.
inline void rejectWhenSlowerThanOneThread(benchmark::State& state, int threads, double secondsPerRun,
                                          const std::function<double()>& oneThreadRun, int runs = 3) {
    if (threads <= 1 || state.error_occurred() || runs < 1)
        return;
    std::vector<double> single;
    double spent = 0.0;
    while (static_cast<int>(single.size()) < runs && (single.empty() || spent < 1.0)) {
        single.push_back(oneThreadRun());
        spent += single.back();
    }
    std::sort(single.begin(), single.end());
    const std::size_t n = single.size();
    const double median = n % 2 == 1 ? single[n / 2] : 0.5 * (single[n / 2 - 1] + single[n / 2]);
    rejectWhenSlowerThan(state, threads, secondsPerRun, median);
}

}  // namespace PlyraBench
