#include "OutsideLibraryRules.h"
#include "SanitizerRuleText.h"

#if defined(__SANITIZE_ADDRESS__)
// Read by the sanitizers at start-up and at exit: the in-process tests of the launcher run a Qt
// application offscreen and start worker threads.
extern "C" const char* __asan_default_options() {
    return PlyraTest::kOutsideLibraryAsanOptions;
}
extern "C" const char* __lsan_default_suppressions() {
    static constexpr auto rules =
        PlyraTest::joinSanitizerRules(PlyraTest::kQtOffscreenLeakRule, PlyraTest::kThreadStartLeakRule);
    return rules.data();
}
#endif
