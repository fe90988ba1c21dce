#include "DecimalCommaLocale.h"
#include "TsanTbbSuppressions.h"

#if defined(__SANITIZE_THREAD__)
// Read by the thread sanitizer at start-up: image marshalling runs oneTBB loops.
extern "C" const char* __tsan_default_suppressions() {
    return PlyraTest::kTsanTbbSuppressions;
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// Read by the leak checker at exit: the decimal-comma locale's folder list.
extern "C" const char* __lsan_default_suppressions() {
    return PlyraTest::kDecimalCommaLocaleLeakRule;
}
#endif
