#include "Common/ParallelFor.h"

#include <tbb/blocked_range.h>
#include <tbb/collaborative_call_once.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

// The only place that calls oneTBB's loops, task groups and collaborative one-time calls. A thread-sanitizer build compiles
// this file without instrumentation (see CMakeLists.txt): what oneTBB's inlined code does here
// with its tasks, wait objects and contexts, on the pool's threads and on the caller's stack,
// is then as invisible to the sanitizer as its library is, and ParallelFor.h marks the
// hand-over around every body. Nothing here may touch the bodies' data.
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
