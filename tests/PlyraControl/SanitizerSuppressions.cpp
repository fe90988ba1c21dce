#include "TsanRules.h"

#if defined(__SANITIZE_THREAD__)
// Read by the thread sanitizer at start-up: the blend objects use oneTBB loops and, through
// custom planar layouts, Embree's mesh screens.
extern "C" const char* __tsan_default_suppressions() {
    return PlyraTest::kTsanTbbAndEmbreeRules.data();
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// Read by the leak checker at exit. The C library keeps the locale folder list it builds when a
// test loads the decimal-comma locale from its own folder (LOCPATH) for the life of the process.
// Embree, depending on the order in which the program's libraries were loaded, keeps its device
// object alive after the last rtcReleaseDevice (our scenes release it; the device is Embree's).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n"
           "leak:libembree3.so\n";
}
#endif
