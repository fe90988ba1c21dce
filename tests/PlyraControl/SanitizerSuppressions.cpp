#include "DecimalCommaLocale.h"
#include "OutsideLibraryRules.h"
#include "SanitizerRuleText.h"

#if defined(__SANITIZE_ADDRESS__)
// Read by the leak checker at exit: the decimal-comma locale's folder list, and Embree, which,
// depending on the order in which the program's libraries were loaded, keeps its device object
// alive after the last rtcReleaseDevice (our scenes release it; the device is Embree's), and a
// pool worker still starting at exit.
extern "C" const char* __lsan_default_suppressions() {
    static constexpr auto rules = PlyraTest::joinSanitizerRules(
        PlyraTest::kDecimalCommaLocaleLeakRule, "leak:libembree3.so\n", PlyraTest::kThreadStartLeakRule);
    return rules.data();
}
#endif
