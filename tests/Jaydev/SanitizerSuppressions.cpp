#include "DecimalCommaLocale.h"
#include "TsanTbbSuppressions.h"

#if defined(__SANITIZE_THREAD__)
// Read by the thread sanitizer at start-up: image marshalling runs oneTBB loops.
extern "C" const char* __tsan_default_suppressions() {
    return PlyraTest::kTsanTbbSuppressions;
}

// Two callers run image loops at once here, and oneTBB's workers touch the wait objects on
// each caller's stack; with the default history the sanitizer has forgotten the workers'
// side of such a stack slot by the time the caller reuses it, and the rules above cannot
// see that it was oneTBB's. A longer history keeps both sides.
extern "C" const char* __tsan_default_options() {
    return "history_size=7";
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// Read by the leak checker at exit: the decimal-comma locale's folder list.
extern "C" const char* __lsan_default_suppressions() {
    return PlyraTest::kDecimalCommaLocaleLeakRule;
}
#endif
