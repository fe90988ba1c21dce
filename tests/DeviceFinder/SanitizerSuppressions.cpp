#include "TsanDbusSuppressions.h"

// The live DNS-SD test browses through the DNS-SD client library, which talks D-Bus.
extern "C" const char* __tsan_default_suppressions() {
    return PlyraTest::kTsanDbusSuppressions;
}
