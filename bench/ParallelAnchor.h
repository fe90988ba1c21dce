#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
/// faster than one thread: when other processes share the CPUs, its threads wait on each other
/// and the row would set our code beside a number that says nothing. Given the anchor's time
/// per run on `threads` threads (measured in the row's own loop), this times `oneThreadRun` (one
/// run of the same work on one thread, answering its seconds) `runs` times and, when the row's
/// time exceeds the median of those, turns the row into an error row that says so. Rows on one
/// thread are left as they are. Call it after the benchmark loop.
inline void rejectWhenSlowerThanOneThread(benchmark::State& state, int threads, double secondsPerRun,
                                          const std::function<double()>& oneThreadRun, int runs = 3) {
    if (threads <= 1 || state.error_occurred() || runs < 1)
        return;
    std::vector<double> single;
    for (int i = 0; i < runs; ++i)
        single.push_back(oneThreadRun());
    std::sort(single.begin(), single.end());
    const double oneThread = single[single.size() / 2];
    state.counters["one_thread_ms"] = oneThread * 1e3;
    if (secondsPerRun <= oneThread)
        return;
    char message[160];
    std::snprintf(message, sizeof message,
                  "invalid anchor: %.3g ms a run on %d threads, slower than %.3g ms on one (the CPUs are shared)",
                  secondsPerRun * 1e3, threads, oneThread * 1e3);
    state.SkipWithError(message);
}

}  // namespace PlyraBench
