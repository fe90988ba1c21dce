#include "OutsideLibraryRules.h"

#if defined(__SANITIZE_ADDRESS__)
// Read by the sanitizers at start-up and at exit: the tests run a Qt application offscreen.
extern "C" const char* __asan_default_options() {
    return PlyraTest::kOutsideLibraryAsanOptions;
}
extern "C" const char* __lsan_default_suppressions() {
    return PlyraTest::kQtOffscreenLeakRule;
}
#endif
