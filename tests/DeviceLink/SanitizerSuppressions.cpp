#include "OutsideLibraryRules.h"
#include "SanitizerRuleText.h"

#if defined(__SANITIZE_ADDRESS__)
// Read by the leak checker at exit: the links' secure tests reach OpenSSL through Qt's TLS only.
extern "C" const char* __lsan_default_suppressions() {
    static constexpr auto rules = PlyraTest::joinSanitizerRules(PlyraTest::kQtTlsLeakRule);
    return rules.data();
}
#endif
