#include "DecimalCommaLocale.h"

#if defined(__SANITIZE_ADDRESS__)
// Read by the leak checker at exit: the decimal-comma locale's folder list.
extern "C" const char* __lsan_default_suppressions() {
    return PlyraTest::kDecimalCommaLocaleLeakRule;
}
#endif
