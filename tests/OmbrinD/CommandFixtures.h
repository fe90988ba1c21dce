#pragma once

#include "DeviceFixtures.h"
#include "DeviceManager/Ombrin/device/OmbrinCreationTable.h"
#include "Device/Cmd.h"
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace OmbrinTest {

/// What the recording pattern interfaces and test handlers were asked, in order, from any thread.
class CommandLog {
public:
    void add(const std::string& event);
    std::vector<std::string> events() const;
    void clear();
    /// The milliseconds the recorded calls were asked to wait (a clear with its wait flag: 100).
    int waitedMs() const;
    void addWait(int ms);

private:
    mutable std::mutex m_mutex;  // guards both members
    std::vector<std::string> m_events;
    int m_waitedMs = 0;
};

/// While it lives, devices get recording test-pattern, user-test-pattern and check-pattern
/// interfaces (other rows make nothing). They write to log():
///   "setInternalTestPattern <n>", "clearCheckPattern <sync 0|1>",
///   "clearUserTestPattern <wait 0|1> <location>", "flushUserTestPattern <wait 0|1> <location>",
///   "drawBoxes <location> <subliminal 0|1> <count> <w> <h> <r> <g> <b>",
/// the location and flag being the sprite processor's at the call.
class RecordingPatterns {
public:
    RecordingPatterns();
    ~RecordingPatterns();
    RecordingPatterns(const RecordingPatterns&) = delete;
    RecordingPatterns& operator=(const RecordingPatterns&) = delete;
    const std::shared_ptr<CommandLog>& log() const { return m_log; }

private:
    std::shared_ptr<CommandLog> m_log;
    std::shared_ptr<const Ombrin::CreationTable> m_previous;
};

/// The module table with geometry `geometry`, sprites, testPattern, checks and, when `ssl` is
/// not negative, "ssl" at that version.
std::string moduleTable(int geometry, int ssl);

/// Callbacks that count their calls and keep the last failure's text.
struct CallbackRecord {
    int successes = 0;
    int failures = 0;
    std::string failureText;
    std::shared_ptr<Halvane::DeviceFramework2::Device::Cmd> lastCommand;
    Halvane::DeviceFramework2::Device::CmdResultCallbacks callbacks(bool withFailure);
};

/// The "params" of a recorded request text.
Json::Value paramsOf(const std::string& requestText);

}  // namespace OmbrinTest
