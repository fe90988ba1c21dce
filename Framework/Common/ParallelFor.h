#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

// Parallel loops over rows. oneTBB hands its tasks from thread to thread inside its own
// library, which a thread-sanitizer build cannot see into; these loops tell the sanitizer
// that the caller's work happens before every body and every body before the loop returns,
// so that the sanitizer judges the code in the bodies, not the scheduler. Without the
// sanitizer they are plain tbb::parallel_for.
namespace Common {

namespace ParallelDetail {

inline void release(void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(token);
#else
    (void)token;
#endif
}

inline void acquire(void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(token);
#else
    (void)token;
#endif
}

}  // namespace ParallelDetail

/// Runs body(range) over [begin, end) split into ranges of at least `grain` indices.
template <typename Body>
void parallelForRanges(int begin, int end, int grain, const Body& body) {
    char started = 0;
    char finished = 0;
    ParallelDetail::release(&started);
    tbb::parallel_for(tbb::blocked_range<int>(begin, end, grain > 0 ? grain : 1),
                      [&](const tbb::blocked_range<int>& range) {
                          ParallelDetail::acquire(&started);
                          body(range);
                          ParallelDetail::release(&finished);
                      });
    ParallelDetail::acquire(&finished);
}

/// Runs body(i) for every i in [begin, end).
template <typename Body>
void parallelFor(int begin, int end, const Body& body) {
    parallelForRanges(begin, end, 1, [&](const tbb::blocked_range<int>& range) {
        for (int i = range.begin(); i < range.end(); ++i)
            body(i);
    });
}

}  // namespace Common
