#pragma once

#include "DeviceManager/Jaydev/ProcessClock.h"
#include "Testing/ScriptedCommunicator.h"

#include <string>

namespace JaydevTest {

/// A scripted communicator at "dev:1" whose virtual clock is the library's clock while the
/// fixture lives, so that time-outs pass at once.
struct ScriptedLink {
    ScriptedCommunicator communicator{L"dev:1"};
    Jaydev::ProcessClock::Scope clock{[this] { return communicator.nowMs(); }};
};

/// Bytes with the NUL that ends a text.
inline std::string nul(const std::string& text) {
    return text + std::string(1, '\0');
}

/// The exact bytes of a request text: the text, a line feed and a NUL.
inline std::string requestBytes(const std::string& text) {
    return text + "\n" + std::string(1, '\0');
}

}  // namespace JaydevTest
