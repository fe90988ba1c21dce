// A small shared library that links the common code, as every deliverable does; built
// twice (A and B) so that the test can check that each library keeps its own handlers.
#include "Common/HalvaneException.h"
#include "Common/RunCatch.h"

#include <stdexcept>
#include <string>

#ifndef PROBE_NAME
#error PROBE_NAME must be defined
#endif
#define PROBE_CAT2(a, b) a##b
#define PROBE_CAT(a, b) PROBE_CAT2(a, b)
#define PROBE_FN(name) PROBE_CAT(PROBE_NAME, name)

extern "C" __attribute__((visibility("default"))) void PROBE_FN(_addHandler)(void (*handler)(const char*)) {
    RunCatch::addExceptionHandler([handler](const std::string& text) { handler(text.c_str()); });
}

extern "C" __attribute__((visibility("default"))) void PROBE_FN(_report)(const char* message) {
    try {
        throw std::runtime_error(message);
    } catch (...) {
        RunCatch::handleCurrentException(false);
    }
}

// Thrown here, caught by type in the test executable: the family's type information is one.
extern "C" __attribute__((visibility("default"))) void PROBE_FN(_throwParse)() {
    HALVANE_THROW(HalvaneParseException, L"from the probe");
}
