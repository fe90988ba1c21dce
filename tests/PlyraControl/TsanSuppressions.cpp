#include "TsanTbbSuppressions.h"

// Read by the thread sanitizer at start-up.
extern "C" const char* __tsan_default_suppressions() { return PlyraTest::kTsanTbbSuppressions; }
