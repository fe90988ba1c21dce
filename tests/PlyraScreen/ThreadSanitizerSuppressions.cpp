#include "TsanRules.h"

// What ThreadSanitizer is not to report in these tests (uninstrumented Embree and oneTBB
// internals); it reads this at start-up in a -DPLYRA_TSAN=ON build, and nothing calls it otherwise.
extern "C" const char* __tsan_default_suppressions() {
    return PlyraTest::kTsanTbbAndEmbreeRules.data();
}

// The mesh build runs nested task groups, and oneTBB's workers touch the wait objects on each
// owner's stack; with the default history the sanitizer has forgotten the workers' side of
// such a stack slot by the time its thread reuses it, and the rules above cannot see that it
// was oneTBB's. A longer history keeps both sides.
extern "C" const char* __tsan_default_options() {
    return "history_size=7";
}
