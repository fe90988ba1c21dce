#include "TsanRules.h"

// The one place where a test program gets its thread-sanitizer options and rules (and, under the
// address sanitizer, the outside run-time it holds): every program of tests/ links this file
// (tests/CMakeLists.txt), and the sanitizer reads both at start-up. A second definition in a
// program would not link.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() {
    return PlyraTest::kTsanOptions;
}

extern "C" const char* __tsan_default_suppressions() {
    return PlyraTest::kTsanRules.data();
}
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

namespace {

// The media-server automation library brings in the OpenMP run-time (through its texture codec).
// The device manager opens every library of the plug-in folder and closes the ones that are no
// plug-in, and the run-time's start-up allocations, made while it was loaded, would then count as
// leaks of a library that has gone. Every program of the tests (and the launcher in a sanitizer
// build) holds the run-time from its start, as a program that uses it does.
__attribute__((constructor)) void holdTheOpenMpRunTime() {
    (void)dlopen("libgomp.so.1", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
}

}  // namespace
#endif
