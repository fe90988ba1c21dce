#include "Common/ParallelFor.h"

#include <tbb/blocked_range.h>
#include <tbb/collaborative_call_once.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <log4cxx/logger.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

// The only place that calls oneTBB's loops, task groups and collaborative one-time calls, and
// that starts its threads. A thread-sanitizer build compiles
// this file without instrumentation (see CMakeLists.txt): what oneTBB's inlined code does here
// with its tasks, wait objects and contexts, on the pool's threads and on the caller's stack,
// is then as invisible to the sanitizer as its library is, and ParallelFor.h marks the
// hand-over around every body. Nothing here may touch the bodies' data.
namespace Common {

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Common.ParallelFor");
}  // namespace

namespace {

// This file is built without the thread sanitizer's instrumentation in its builds (see
// CMakeLists.txt), so its hand-overs call the sanitizer's runtime directly.
#if defined(PLYRA_UNINSTRUMENTED_UNDER_TSAN)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
void sanitizerAcquire(void* token) {
    __tsan_acquire(token);
}
void sanitizerRelease(void* token) {
    __tsan_release(token);
}
#else
void sanitizerAcquire(void*) {}
void sanitizerRelease(void*) {}
#endif

}  // namespace

int parallelism() {
    const int slots = tbb::this_task_arena::max_concurrency();
    const int allowed =
        static_cast<int>(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
    return std::max(1, std::min(slots, allowed));
}

WorkerStart startParallelWorkers(std::chrono::milliseconds timeout) {
    WorkerStart start;
    start.slots = tbb::this_task_arena::max_concurrency();
    if (start.slots <= 1)
        return start;
    // oneTBB starts the threads that a loop asks for from the threads it has woken, each of
    // which starts more; a start that fails there cannot be caught. Here the work asks for one
    // more thread at a time instead: each step gives an arena of one slot a task that holds its
    // thread, so that the next step finds no idle thread and oneTBB starts one, on this thread,
    // where a failure is an exception. A step waits until its task runs. The tasks allocate
    // nothing: a thread's first allocation takes an arena of the allocator's own, address space
    // the program may need more later. They share what they touch with this call, since a task
    // whose thread did not come in time may still run after the call has returned.
    struct Gathering {
        std::mutex mutex;
        std::condition_variable changed;
        int arrived = 0;
        bool released = false;
    };
    // Whichever of this call and the tasks lets go of the gathering last frees it; the share's
    // count is invisible to the thread sanitizer here, so each marks its last look at it.
    const std::shared_ptr<Gathering> gathering(new Gathering, [](Gathering* done) {
        sanitizerAcquire(done);
        delete done;
    });
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto task = [gathering, deadline] {
        {
            std::unique_lock<std::mutex> lock(gathering->mutex);
            ++gathering->arrived;
            gathering->changed.notify_all();
            gathering->changed.wait_until(lock, deadline, [&] { return gathering->released; });
        }
        sanitizerRelease(gathering.get());
    };
    std::vector<std::unique_ptr<tbb::task_arena>> arenas;  // an arena stays while its task runs
    std::exception_ptr failure;
    for (int asked = 1; asked < start.slots; ++asked) {  // the threads asked for besides this one
        try {
            arenas.push_back(std::make_unique<tbb::task_arena>(1, 0));
            arenas.back()->enqueue(task);
        } catch (...) {  // the thread did not start
            failure = std::current_exception();
            break;
        }
        std::unique_lock<std::mutex> lock(gathering->mutex);
        if (!gathering->changed.wait_until(lock, deadline, [&] { return gathering->arrived >= asked; }))
            break;
        start.running = asked + 1;
    }
    if (!start.complete()) {
        // The loops keep to the threads that started for the rest of the process: a loop that
        // asked for one more would have a thread of the pool start it, and a failure there ends
        // the process. Made while the threads are held, the limit starts none; it is kept past
        // the end of the process, since giving it back at exit would ask for the others again.
        static auto& kept = *new std::vector<std::unique_ptr<tbb::global_control>>();
        try {
            kept.push_back(std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                                 static_cast<std::size_t>(start.running)));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    {
        const std::lock_guard<std::mutex> lock(gathering->mutex);
        gathering->released = true;
        gathering->changed.notify_all();
    }
    sanitizerRelease(gathering.get());

    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            LOG4CXX_WARN(logger, "A thread of the parallel loops did not start: " << e.what());
        } catch (...) {
            LOG4CXX_WARN(logger, "A thread of the parallel loops did not start");
        }
    }
    if (start.complete())
        LOG4CXX_INFO(logger, "The parallel loops run on " << start.slots << " threads");
    else
        LOG4CXX_WARN(logger, "The parallel loops run on " << start.running << " of " << start.slots << " threads");
    return start;
}

}  // namespace Common

namespace Common::ParallelDetail {

void runRanges(int begin, int end, int grain, RangeCall call, const void* loop) {
    tbb::parallel_for(tbb::blocked_range<int>(begin, end, grain > 0 ? grain : 1),
                      [call, loop](const tbb::blocked_range<int>& range) { call(loop, range.begin(), range.end()); });
}

struct Affinity {
    tbb::affinity_partitioner partitioner;
};

void AffinityDeleter::operator()(Affinity* affinity) const {
    delete affinity;
}

std::unique_ptr<Affinity, AffinityDeleter> makeAffinity() {
    return std::unique_ptr<Affinity, AffinityDeleter>(new Affinity);
}

void runRangesWithAffinity(int begin, int end, int grain, Affinity& affinity, RangeCall call, const void* loop) {
    tbb::parallel_for(
        tbb::blocked_range<int>(begin, end, grain > 0 ? grain : 1),
        [call, loop](const tbb::blocked_range<int>& range) { call(loop, range.begin(), range.end()); },
        affinity.partitioner);
}

struct Group {
    tbb::task_group group;
};

void GroupDeleter::operator()(Group* group) const {
    delete group;
}

std::unique_ptr<Group, GroupDeleter> makeGroup() {
    return std::unique_ptr<Group, GroupDeleter>(new Group);
}

void runInGroup(Group& group, void (*call)(const void* task), const void* task) {
    group.group.run([call, task] { call(task); });
}

void waitForGroup(Group& group) {
    group.group.wait();
}

struct Once {
    tbb::collaborative_once_flag flag;
};

void OnceDeleter::operator()(Once* once) const {
    delete once;
}

std::unique_ptr<Once, OnceDeleter> makeOnce() {
    return std::unique_ptr<Once, OnceDeleter>(new Once);
}

void runOnce(Once& once, void (*call)(const void* build), const void* build) {
    tbb::collaborative_call_once(once.flag, [call, build] { call(build); });
}

}  // namespace Common::ParallelDetail
