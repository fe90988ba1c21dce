#pragma once

#include <tbb/global_control.h>
#include <tbb/info.h>

namespace PlyraBench {

/// Limits oneTBB to `threads` workers for its lifetime; 0 means all the machine has.
/// Benchmarks pass their thread argument (->Arg(1)->Arg(0)) straight in.
class ThreadLimit {
public:
    explicit ThreadLimit(int threads)
        : m_control(tbb::global_control::max_allowed_parallelism,
                    threads > 0 ? threads : tbb::info::default_concurrency()) {}

private:
    tbb::global_control m_control;
};

}  // namespace PlyraBench
