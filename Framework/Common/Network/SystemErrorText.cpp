#include "Common/Network/SystemErrorText.h"

#include <string.h>

namespace {

// strerror_r comes in two forms: the GNU one answers a pointer to the text, the POSIX one fills
// the buffer and answers 0.
[[maybe_unused]] const char* errorTextOf(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* errorTextOf(const char* result, const char*) {
    return result;
}

}  // namespace

std::string systemErrorText(int code) {
    char buffer[256] = {};
    const char* text = errorTextOf(strerror_r(code, buffer, sizeof buffer), buffer);
    std::string message = text && *text ? std::string(text) : std::string("Unknown error\n");
    return "System Error " + std::to_string(code) + ": " + message;
}
