#pragma once

namespace PlyraTest {

/// Thread-sanitizer rules for the C library. A thread's stack is kept in the C library's cache
/// when the thread ends, with the blocks of the thread-local variables of libraries opened at
/// run time (the automation library's network thread); the thread that next starts or ends frees
/// them inside the loader, which is not instrumented, so the hand-over of the dead thread's
/// memory is not seen (oneTBB's workers ending at exit do it in the media-server plug-in's
/// tests). Drops only races whose access is the loader freeing those blocks. Part of the one
/// rule set (TsanRules.h).
inline constexpr char kTsanGlibcSuppressions[] = "race:_dl_deallocate_tls\n";

}  // namespace PlyraTest
