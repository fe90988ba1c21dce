#pragma once

#include <tbb/global_control.h>

#include <cstddef>
#include <thread>
#include <vector>

#include <sched.h>

namespace PlyraBench {

/// The CPUs this process may run on: its affinity mask (taskset, cgroup cpusets), not the
/// machine's count, so "all threads" never starts more threads than there are CPUs to run them.
inline int usableCpus() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int count = CPU_COUNT(&mask);
        if (count > 0)
            return count;
    }
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? static_cast<int>(machine) : 1;
}

/// A benchmark's thread argument as a count: 0 (or less) means all usable CPUs.
inline int threadCount(long long wanted) {
    return wanted > 0 ? static_cast<int>(wanted) : usableCpus();
}

/// Limits oneTBB to `threads` workers for its lifetime; 0 means all the CPUs the process may use.
/// Benchmarks pass their thread argument (->Arg(1)->Arg(0)) straight in.
class ThreadLimit {
public:
    explicit ThreadLimit(int threads) : m_control(tbb::global_control::max_allowed_parallelism, threadCount(threads)) {}

private:
    tbb::global_control m_control;
};

/// Shares `items` calls out among `threads` threads of the benchmark's own (std::thread), as
/// evenly as they divide (the first threads take one more), and waits for them all;
/// `share(thread, count)` runs the share of thread `thread`. Rows whose threads are their own
/// (client threads, batches) run one iteration through this, so that the same call on one
/// thread does the same work for `reportScaling`.
template <typename Share>
void runShared(int threads, int items, const Share& share) {
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        const int count = items / threads + (t < items % threads ? 1 : 0);
        workers.emplace_back([&share, t, count] { share(t, count); });
    }
    for (std::thread& worker : workers)
        worker.join();
}

}  // namespace PlyraBench
