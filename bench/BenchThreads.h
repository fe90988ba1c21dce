#pragma once

#include <tbb/global_control.h>

#include <thread>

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

}  // namespace PlyraBench
