#include "TsanRules.h"

// The one place where a test program gets its thread-sanitizer options and rules: every
// program of tests/ links this file (tests/CMakeLists.txt), and the sanitizer reads both at
// start-up. A second definition in a program would not link.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() {
    return PlyraTest::kTsanOptions;
}

extern "C" const char* __tsan_default_suppressions() {
    return PlyraTest::kTsanRules.data();
}
#endif
