#pragma once

#include "devflags/Export.h"
#include "devflags/Instrumentation.h"
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

/// How long named steps took: per step the measured durations (milliseconds, in the
/// order recorded) and at most one note (the first one stays).
struct TimingProfile {
    std::unordered_map<std::string, std::string> notes;
    std::unordered_map<std::string, std::vector<std::int64_t>> samples;
};

/// A collector callable and an emulator callable: both take a step name and a duration in ms.
using TimingProfileSampleFunction = std::function<void(const std::string& step, std::int64_t milliseconds)>;
/// One timed step of work; it may take laps and notes on the scope it is given.
using TimingProfileOperation = std::function<void(Instrumentation& scope)>;

/// Gathers samples and notes into a profile; safe to use from several threads at once.
class DEVFLAGS_EXPORT TimingProfileCollector {
public:
    TimingProfileCollector() = default;
    TimingProfileCollector(const TimingProfileCollector&) = delete;
    TimingProfileCollector& operator=(const TimingProfileCollector&) = delete;

    void collectSample(const std::string& step, std::int64_t milliseconds);
    void operator()(const std::string& step, std::int64_t milliseconds) { collectSample(step, milliseconds); }
    /// Records the note unless the step has one already.
    void collectNote(const std::string& step, const std::string& note);
    void collectNotes(const std::unordered_map<std::string, std::string>& notes);
    /// A copy of what was collected; the collector keeps it.
    TimingProfile extractProfile() const;

private:
    mutable std::mutex m_mutex;  // guards m_profile
    TimingProfile m_profile;
};

/// Replays a loaded profile: each run of a step is stretched to the step's average, and
/// runs that took longer, or had nothing to compare with, go into an error profile.
class DEVFLAGS_EXPORT TimingProfileEmulator {
public:
    /// How the emulator waits: the calling thread sleeps for that long.
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    /// `sleep` empty: the thread sleeps on the monotonic clock (tests pass their own).
    explicit TimingProfileEmulator(Sleep sleep = Sleep());
    TimingProfileEmulator(const TimingProfileEmulator&) = delete;
    TimingProfileEmulator& operator=(const TimingProfileEmulator&) = delete;

    /// Replaces the loaded profile; must not overlap emulation.
    void setProfile(const TimingProfile& profile);
    /// Sleeps the calling thread for the rest of the step's average, or records the overrun.
    void emulateProfile(const std::string& step, std::int64_t actualMilliseconds);
    void operator()(const std::string& step, std::int64_t actualMilliseconds) {
        emulateProfile(step, actualMilliseconds);
    }
    TimingProfile extractErrorProfile() const;

private:
    TimingProfile m_profile;
    TimingProfileCollector m_errors;
    Sleep m_sleep;
};

/// The note recorded for a step that the loaded profile cannot stretch.
DEVFLAGS_EXPORT extern const char* const kNoSampleDataNote;

// Sampling functions: run one step inside an Instrumentation scope named after it
// (switched on by "enableTimingProfileLogging" or the flag), then hand the step and its
// duration to the collector and/or the emulator, each of which may be empty.
DEVFLAGS_EXPORT void collectTimingProfileSample(TimingProfileSampleFunction collector, const std::string& step,
                                                TimingProfileOperation operation);
DEVFLAGS_EXPORT void collectTimingProfileSample(TimingProfileSampleFunction collector, const std::string& step,
                                                bool enable, TimingProfileOperation operation);
DEVFLAGS_EXPORT void collectTimingProfileSampleAndEmulate(TimingProfileSampleFunction collector,
                                                          TimingProfileSampleFunction emulator, const std::string& step,
                                                          TimingProfileOperation operation);
DEVFLAGS_EXPORT void collectTimingProfileSampleAndEmulate(TimingProfileSampleFunction collector,
                                                          TimingProfileSampleFunction emulator, const std::string& step,
                                                          bool enable, TimingProfileOperation operation);
DEVFLAGS_EXPORT void emulateTimingProfile(TimingProfileSampleFunction emulator, const std::string& step,
                                          TimingProfileOperation operation);
