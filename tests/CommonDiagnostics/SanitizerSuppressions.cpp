#include "OutsideLibraryRules.h"

#if defined(__SANITIZE_ADDRESS__)
// Read by the address sanitizer at start-up: the tests configure logging from the generated
// configuration.
extern "C" const char* __asan_default_options() {
    return PlyraTest::kOutsideLibraryAsanOptions;
}
#endif
