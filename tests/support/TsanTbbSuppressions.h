#pragma once

namespace PlyraTest {

/// Thread-sanitizer rules for programs that use oneTBB. Its scheduler lives in an
/// uninstrumented library, so the sanitizer cannot see how it hands its own task objects
/// between threads and reports races on them (and on stack memory they used). The rules drop
/// reports in which one side is oneTBB's own bookkeeping or the hand-over in
/// Common/ParallelFor.h; a race between two pieces of the project's own code is still
/// reported (loops written with Common/ParallelFor.h make the order between a loop's caller
/// and its bodies visible). A test program hands them to the sanitizer with
///   extern "C" const char* __tsan_default_suppressions() { return PlyraTest::kTsanTbbSuppressions; }
inline constexpr char kTsanTbbSuppressions[] =
    "race_top:/usr/include/oneapi/tbb/\n"
    "race_top:libtbb.so\n"
    "race_top:Common/ParallelFor.h\n"
    "race:tbb::detail::d1::fold_tree\n"
    "race:tbb::detail::d1::node::node\n"
    "race:tbb::detail::d1::tree_node::tree_node\n"
    "race:tbb::detail::d1::wait_node\n"
    "race:tbb::detail::d1::wait_context\n"
    "race:tbb::detail::d1::small_object_allocator\n"
    "race:check_being_stolen\n"
    "race:mark_task_stolen\n"
    "race:offer_work\n"
    // Workers read the task-group context on the stack of the thread that started a loop;
    // the read sits in an inlined atomic load, so the header rule above misses it.
    "race:tbb::detail::d1::task_group_context\n"
    "called_from_lib:libtbb.so.12\n";

}  // namespace PlyraTest
