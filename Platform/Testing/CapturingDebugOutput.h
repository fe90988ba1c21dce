#pragma once

#include "Testing/Export.h"
#include "System/DebugOutput.h"
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace PlatformTesting {

/// Collects every debugger-output text written while it lives (from any thread), in place of the
/// sink that was there, which it puts back when it goes. One at a time per process.
class PLATFORMTESTING_EXPORT CapturingDebugOutput {
public:
    CapturingDebugOutput();
    ~CapturingDebugOutput();
    CapturingDebugOutput(const CapturingDebugOutput&) = delete;
    CapturingDebugOutput& operator=(const CapturingDebugOutput&) = delete;

    /// The texts in the order they were written.
    std::vector<std::string> texts() const;
    /// How many texts equal `text`.
    int count(const std::string& text) const;
    /// Whether a text begins with `prefix`.
    bool containsPrefix(const std::string& prefix) const;
    /// Waits until `count(text)` reaches `atLeast`; false when `timeout` passed first.
    bool waitFor(const std::string& text, int atLeast = 1,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    void clear();

private:
    struct Shared {
        mutable std::mutex mutex;  // guards texts
        mutable std::condition_variable added;
        std::vector<std::string> texts;
    };
    std::shared_ptr<Shared> m_shared;
    Halvane::DebugOutputSink m_previous;
};

}  // namespace PlatformTesting
