#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

// Parallel loops over rows, task groups and collaborative one-time builds, run on oneTBB's pool. oneTBB hands its tasks
// from thread to thread inside its own library, which a thread-sanitizer build cannot see
// into, and its inlined bookkeeping (task objects, wait objects, contexts on the caller's
// stack) would show up as races if it were compiled into our code. So oneTBB is called only
// from ParallelFor.cpp, which a thread-sanitizer build compiles without instrumentation, as
// oneTBB itself is; it gets the bodies through one plain function pointer per range. The
// templates below mark the hand-over instead: the caller's work happens before every body,
// and every body before the loop (or the group's wait, or the one-time build) returns, also
// when a body throws.
// So the sanitizer judges the code in the bodies, not the scheduler. Without the sanitizer
// the marks are nothing.
namespace Common {

/// The indices [begin, end) that one call of a range body covers.
class IndexRange {
public:
    IndexRange(int begin, int end) : m_begin(begin), m_end(end) {}
    int begin() const { return m_begin; }
    int end() const { return m_end; }
    int size() const { return m_end - m_begin; }

private:
    int m_begin;
    int m_end;
};

namespace ParallelDetail {

inline void release(const void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#else
    (void)token;
#endif
}

inline void acquire(const void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#else
    (void)token;
#endif
}

// Marks the end of a hand-over when the scope is left, by return or by exception.
struct ReleaseOnExit {
    const void* token;
    ~ReleaseOnExit() { release(token); }
};
struct AcquireOnExit {
    const void* token;
    ~AcquireOnExit() { acquire(token); }
};

// The entry points into oneTBB (ParallelFor.cpp). `call` runs on the pool's threads.
using RangeCall = void (*)(const void* loop, int begin, int end);
void runRanges(int begin, int end, int grain, RangeCall call, const void* loop);

struct Affinity;  // a tbb::affinity_partitioner
struct AffinityDeleter {
    void operator()(Affinity* affinity) const;
};
std::unique_ptr<Affinity, AffinityDeleter> makeAffinity();
void runRangesWithAffinity(int begin, int end, int grain, Affinity& affinity, RangeCall call, const void* loop);

struct Group;  // a tbb::task_group
struct GroupDeleter {
    void operator()(Group* group) const;
};
std::unique_ptr<Group, GroupDeleter> makeGroup();
void runInGroup(Group& group, void (*call)(const void* task), const void* task);
void waitForGroup(Group& group);

struct Once;  // a tbb::collaborative_once_flag
struct OnceDeleter {
    void operator()(Once* once) const;
};
std::unique_ptr<Once, OnceDeleter> makeOnce();
void runOnce(Once& once, void (*call)(const void* build), const void* build);

// One loop's body and its two hand-over marks, on the caller's stack for the loop's time.
template <typename Body>
struct Loop {
    const Body& body;
    char started = 0;   // released by the caller, acquired by every range
    char finished = 0;  // released by every range, acquired by the caller

    static void call(const void* self, int begin, int end) {
        const Loop& loop = *static_cast<const Loop*>(self);
        acquire(&loop.started);
        const ReleaseOnExit done{&loop.finished};
        loop.body(IndexRange(begin, end));
    }
};

}  // namespace ParallelDetail

/// How the start of oneTBB's threads went: the slots of the calling thread's arena (the calling
/// thread and the pool's threads that may join it) and how many of them ran their task at once.
struct WorkerStart {
    int slots = 1;
    int running = 1;
    bool complete() const { return running == slots; }
};

/// Starts every thread of oneTBB's pool now, while there is room for them. oneTBB starts its
/// threads only when loops first ask for them, mostly from threads of the pool, and a start
/// that fails there (memory or threads running short) ends the process instead of failing a
/// loop. Here they start one after the other on the calling thread, each held by a task until
/// a task runs on every slot of the calling thread's arena or `timeout` has passed; a start
/// that fails is logged, never thrown. The threads then stay for as long as the calling thread
/// lives, and no later loop starts one: when not all of them started, the loops keep to those
/// that did. Called once, at start-up, on the main thread.
WorkerStart startParallelWorkers(std::chrono::milliseconds timeout = std::chrono::seconds(10));

/// How many threads a loop started from the calling thread may run on at most: the slots of its
/// arena within oneTBB's limit on parallelism (at least 1).
int parallelism();

/// Runs body(range) over [begin, end) split into ranges of at least `grain` indices.
template <typename Body>
void parallelForRanges(int begin, int end, int grain, const Body& body) {
    const ParallelDetail::Loop<Body> loop{body};
    ParallelDetail::release(&loop.started);
    const ParallelDetail::AcquireOnExit joined{&loop.finished};
    ParallelDetail::runRanges(begin, end, grain, &ParallelDetail::Loop<Body>::call, &loop);
}

/// Where the ranges of a loop that runs again and again over the same indices (the passes of
/// an iterative calculation) ran last time: the next loop gives each range back to the thread
/// whose cache holds its data, where a plain loop hands the ranges out anew each time. Loops
/// over the same data may share one. Used by one loop at a time (its owner's thread).
class LoopAffinity {
public:
    LoopAffinity() : m_affinity(ParallelDetail::makeAffinity()) {}
    LoopAffinity(const LoopAffinity&) = delete;
    LoopAffinity& operator=(const LoopAffinity&) = delete;

private:
    template <typename Body>
    friend void parallelForRanges(int begin, int end, int grain, LoopAffinity& affinity, const Body& body);

    std::unique_ptr<ParallelDetail::Affinity, ParallelDetail::AffinityDeleter> m_affinity;
};

/// parallelForRanges whose ranges go to the threads that `affinity` remembers, and are
/// remembered for the next loop with it.
template <typename Body>
void parallelForRanges(int begin, int end, int grain, LoopAffinity& affinity, const Body& body) {
    const ParallelDetail::Loop<Body> loop{body};
    ParallelDetail::release(&loop.started);
    const ParallelDetail::AcquireOnExit joined{&loop.finished};
    ParallelDetail::runRangesWithAffinity(begin, end, grain, *affinity.m_affinity, &ParallelDetail::Loop<Body>::call,
                                          &loop);
}

/// Runs body(i) for every i in [begin, end).
template <typename Body>
void parallelFor(int begin, int end, const Body& body) {
    parallelForRanges(begin, end, 1, [&](const IndexRange& range) {
        for (int i = range.begin(); i < range.end(); ++i)
            body(i);
    });
}

/// oneTBB's task group with the same hand-overs as the loops: the caller's work before run()
/// happens before the task, every task before wait() returns. Tasks still running when the
/// group goes are waited for (their failure then goes unseen: tasks that can fail catch it
/// themselves). run() and wait() on the group's owner thread only.
class TaskGroup {
public:
    TaskGroup() : m_group(ParallelDetail::makeGroup()) {}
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
        // The task is kept here, made before the hand-over; the pool only gets a pointer to it.
        m_tasks.push_back(Kept{this, std::function<void()>(std::forward<Task>(task))});
        const Kept& kept = m_tasks.back();
        ParallelDetail::release(&kept);
        ParallelDetail::runInGroup(*m_group, &TaskGroup::call, &kept);
    }

    void wait() {
        const ParallelDetail::AcquireOnExit joined{&m_finished};
        ParallelDetail::waitForGroup(*m_group);
    }

private:
    struct Kept {
        TaskGroup* group;
        std::function<void()> work;
    };

    static void call(const void* task) {
        ParallelDetail::acquire(task);
        const Kept& kept = *static_cast<const Kept*>(task);
        const ParallelDetail::ReleaseOnExit done{&kept.group->m_finished};
        kept.work();
    }

    std::deque<Kept> m_tasks;  // grows without moving what it holds; each released by run()
    char m_finished = 0;       // released by each task, acquired by wait()
    std::unique_ptr<ParallelDetail::Group, ParallelDetail::GroupDeleter> m_group;  // last: goes first
};

/// Marks a value that callOnce builds once. Threads that come while it is being built help
/// with the build's parallel loops instead of blocking, and go on once it is done.
class OnceFlag {
public:
    OnceFlag() : m_once(ParallelDetail::makeOnce()) {}
    OnceFlag(const OnceFlag&) = delete;
    OnceFlag& operator=(const OnceFlag&) = delete;

private:
    template <typename Build>
    friend void callOnce(OnceFlag& flag, const Build& build);

    std::atomic<bool> m_done{false};  // set once the build has returned
    std::unique_ptr<ParallelDetail::Once, ParallelDetail::OnceDeleter> m_once;
};

/// Runs build() on one of the threads that call this with `flag` until one such call returns
/// (oneTBB's collaborative_call_once): everything the build did happens before any of the
/// calls returns. A build that throws leaves the flag unset for the next call.
template <typename Build>
void callOnce(OnceFlag& flag, const Build& build) {
    if (flag.m_done.load(std::memory_order_acquire))
        return;
    struct Run {
        OnceFlag& flag;
        const Build& build;
        static void call(const void* self) {
            const Run& run = *static_cast<const Run*>(self);
            run.build();
            run.flag.m_done.store(true, std::memory_order_release);
        }
    };
    const Run run{flag, build};
    ParallelDetail::runOnce(*flag.m_once, &Run::call, &run);
    // The build ran here or on another thread that set the mark before oneTBB let this call go.
    flag.m_done.load(std::memory_order_acquire);
}

}  // namespace Common
