#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>
#include <deque>
#include <functional>
#include <utility>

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

/// oneTBB's task group with the same hand-overs as the loops: the caller's work before run()
/// happens before the task, every task before wait() returns. Tasks still running when the
/// group goes are waited for (their failure then goes unseen: tasks that can fail catch it
/// themselves).
class TaskGroup {
public:
    TaskGroup() = default;
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;
    ~TaskGroup() {
        try {
            wait();
        } catch (...) {
        }
    }

    template <typename Task>
    void run(Task&& task) {
        // The task is kept here, made before the hand-over; oneTBB only copies a pointer to it.
        const std::function<void()>* kept = &m_tasks.emplace_back(std::forward<Task>(task));
        ParallelDetail::release(&m_started);
        m_group.run([this, kept] {
            ParallelDetail::acquire(&m_started);
            (*kept)();
            ParallelDetail::release(&m_finished);
        });
    }

    void wait() {
        m_group.wait();
        ParallelDetail::acquire(&m_finished);
    }

private:
    std::deque<std::function<void()>> m_tasks;  // grows without moving what it holds
    tbb::task_group m_group;
    char m_started = 0;
    char m_finished = 0;
};

}  // namespace Common
