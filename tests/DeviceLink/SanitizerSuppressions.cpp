#include "TsanQtSuppressions.h"

// The transport and the peers run Qt event loops on threads of their own.
extern "C" const char* __tsan_default_suppressions() {
    return PlyraTest::kTsanQtSuppressions;
}
