#pragma once

#include <cstdint>

// The fake host program's own exports beside its entry, which a test reaches through the module
// the library loaded (dlopen of the same path with RTLD_NOLOAD, then dlsym by these names).
extern "C" {

/// How the host answers the commands after the call.
enum FakeTessalyHostMode : int32_t {
    FakeTessalyHostEcho = 0,     // the command's code, then `payload`
    FakeTessalyHostError = 1,    // -1, then the int32 `number`
    FakeTessalyHostNothing = 2,  // no answer stored
};

using FakeTessalyHostSetModeFn = void (*)(int32_t mode, int32_t number, const unsigned char* payload, uint32_t length);
/// The number of bodies handed in so far, and a copy of the last one into `to` (at most `room`
/// bytes); answers its length.
using FakeTessalyHostCallsFn = int32_t (*)();
using FakeTessalyHostLastBodyFn = uint32_t (*)(unsigned char* to, uint32_t room);
}
