#include "TsanTbbSuppressions.h"

// What ThreadSanitizer is not to report in these tests (uninstrumented oneTBB internals); it
// reads this at start-up in a -DPLYRA_TSAN=ON build, and nothing calls it otherwise.
extern "C" const char* __tsan_default_suppressions() {
    return PlyraTest::kTsanTbbSuppressions;
}

// Several threads run image loops at once here, and oneTBB's workers touch the wait objects on
// each caller's stack; with the default history the sanitizer has forgotten the workers' side
// of such a stack slot by the time the caller reuses it, and the rules above cannot see that
// it was oneTBB's. A longer history keeps both sides.
extern "C" const char* __tsan_default_options() {
    return "history_size=7";
}
