#pragma once

#include "automation/client/AU_Output.h"
#include "FakeMediaServer.h"
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TessalyTest {

/// The bytes of a text of hexadecimal pairs ("57 51 58 4A").
std::string bytes(const std::string& hex);
/// "57 51 58 4A" for the bytes.
std::string hex(const std::string& bytes);
std::string hex(const uint8_t* data, size_t count);
inline std::string text(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

/// The waits a test gives an output: short, so that no test waits out the protocol's seconds,
/// yet long enough for a loaded machine under the sanitizers.
AU_Output::Waits shortWaits();

/// An output object of the test's own (not the process-wide one) on the fake server's ports,
/// binding to any local address, with short waits.
std::unique_ptr<AU_Output> outputFor(const PlyraTest::FakeMediaServer& server);

/// Waits until `condition` holds or `timeout` passes; answers the condition.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace TessalyTest
