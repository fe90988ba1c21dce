#include "TsanTbbSuppressions.h"

#if defined(__SANITIZE_THREAD__)
// Read by the thread sanitizer at start-up.
extern "C" const char* __tsan_default_suppressions() {
    return PlyraTest::kTsanTbbSuppressions;
}
#endif
