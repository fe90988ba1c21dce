#pragma once

namespace PlyraTest {

/// Thread-sanitizer rules for oneTBB. The project calls oneTBB only from Common/ParallelFor.cpp,
/// which the sanitizer build compiles without instrumentation, as the library itself is, and
/// Common/ParallelFor.h marks the hand-over to and from every body: the scheduler's bookkeeping
/// inlined into our code (task dispatch, wait objects, contexts, the small-object pool) stays
/// out of sight, and every access of a body is still judged. Part of the one rule set
/// (TsanRules.h).
inline constexpr char kTsanTbbSuppressions[] =
    // The library's own threads start with memcmp on arrays of the library's own, which another
    // of its threads later frees (delete[]); the hand-over between them is the library's
    // uninstrumented atomics. Drops only the interceptors that the library calls itself.
    "called_from_lib:libtbb.so.12\n";

}  // namespace PlyraTest
