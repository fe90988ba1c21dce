#include "TsanTbbSuppressions.h"

// What ThreadSanitizer is not to report in these tests (uninstrumented oneTBB internals); it
// reads this at start-up in a -DPLYRA_TSAN=ON build, and nothing calls it otherwise.
extern "C" const char* __tsan_default_suppressions() {
    return PlyraTest::kTsanTbbSuppressions;
}
