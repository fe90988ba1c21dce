#pragma once

#include "Testing/Export.h"
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace PlatformTesting {

/// One call a fake device received.
struct PLATFORMTESTING_EXPORT FakeCall {
    std::wstring device;        // the device's UID
    std::wstring interface;     // "WarpInterface", "Cmd" for commands, "Device" for the device itself
    std::wstring operation;     // "saveWarp", "Geometry::RunSaveLastSetWarp", "isAlive"
    std::wstring arguments;     // the arguments as text, separated by ", "
    bool afterRelease = false;  // the device had been released by its manager

    /// "WarpInterface::saveWarp(3, mesh(Stage), false)".
    std::wstring text() const;
};

/// The calls of one or several fake devices, in the order they arrived. Safe from any thread.
class PLATFORMTESTING_EXPORT FakeCallLog {
public:
    void append(FakeCall call);
    std::vector<FakeCall> calls() const;
    /// The text() of every call, or of the calls of one interface.
    std::vector<std::wstring> texts() const;
    std::vector<std::wstring> texts(const std::wstring& interface) const;
    int count(const std::wstring& interface, const std::wstring& operation) const;
    /// Calls made on a device after its manager released it: each is a fault of the caller.
    std::vector<FakeCall> violations() const;
    /// Waits until `count(interface, operation)` reaches `atLeast`; false when `timeout` passed first.
    bool waitForCount(const std::wstring& interface, const std::wstring& operation, int atLeast,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    void clear();

private:
    int countLocked(const std::wstring& interface, const std::wstring& operation) const;
    mutable std::mutex m_mutex;  // guards m_calls
    mutable std::condition_variable m_appended;
    std::vector<FakeCall> m_calls;
};

}  // namespace PlatformTesting
