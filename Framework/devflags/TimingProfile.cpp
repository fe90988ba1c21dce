/*
 * Runs named steps inside an Instrumentation scope, records how long they took, and can later slow
 * steps down to the averages of a recorded profile. The sampling functions all lead to sampleStep,
 * which measures the operation and then calls the collector before the emulator. The emulator
 * looks up the step's average, sleeps for the time left, and puts overruns and steps it cannot
 * compare into an inner collector that serves as its error profile.
 */
#include "devflags/TimingProfile.h"

#include "Common/MonotonicClock.h"
#include "devflags/DeveloperSettings.h"

#include <thread>

const char* const kNoSampleDataNote = "no sample data found in loaded timing profile";

void TimingProfileCollector::collectSample(const std::string& step, std::int64_t milliseconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_profile.samples[step].push_back(milliseconds);
}

void TimingProfileCollector::collectNote(const std::string& step, const std::string& note) {
    // Takes no lock here: collectNotes locks the same mutex, which is not recursive.
    collectNotes({{step, note}});
}

void TimingProfileCollector::collectNotes(const std::unordered_map<std::string, std::string>& notes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [step, note] : notes)
        m_profile.notes.emplace(step, note);  // keeps an existing note
}

TimingProfile TimingProfileCollector::extractProfile() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_profile;
}

namespace {

void sleepMonotonic(std::chrono::milliseconds duration) {
    // The deadline is fixed once, so a wait that returns early is resumed for the remainder only
    // and the total does not grow.
    const auto until = Common::MonotonicClock::now() + duration;
    while (Common::MonotonicClock::now() < until)
        std::this_thread::sleep_until(until);
}

}  // namespace

TimingProfileEmulator::TimingProfileEmulator(Sleep sleep)
    : m_sleep(sleep ? std::move(sleep) : Sleep(&sleepMonotonic)) {}

void TimingProfileEmulator::setProfile(const TimingProfile& profile) {
    m_profile = profile;
}

// Samples of 100 and 101 ms average to 100 by integer division. An actual time of 70 then sleeps
// 30 ms, one of 130 records -30 as an error sample, and one of exactly 100 does neither.
void TimingProfileEmulator::emulateProfile(const std::string& step, std::int64_t actualMilliseconds) {
    const auto found = m_profile.samples.find(step);
    std::int64_t average = 0;
    if (found != m_profile.samples.end() && !found->second.empty()) {
        std::int64_t sum = 0;
        for (std::int64_t d : found->second)
            sum += d;
        average = sum / static_cast<std::int64_t>(found->second.size());
    }
    // An empty list, or one that averages to nothing or less, cannot be stretched to.
    if (average <= 0) {
        m_errors.collectNote(step, kNoSampleDataNote);
        return;
    }
    const std::int64_t difference = average - actualMilliseconds;
    if (difference > 0) {
        m_sleep(std::chrono::milliseconds(difference));
    } else if (difference < 0) {
        // The difference is stored as it is, so samples in the error profile are negative:
        // milliseconds past the average.
        m_errors.collectSample(step, difference);
    }
}

TimingProfile TimingProfileEmulator::extractErrorProfile() const {
    return m_errors.extractProfile();
}

namespace {

// A null pointer and an empty function both mean that this part is skipped. A switched-off scope
// still measures, so samples are collected whether or not lines are logged.
void sampleStep(const TimingProfileSampleFunction* collector, const TimingProfileSampleFunction* emulator,
                const std::string& step, bool enable, const TimingProfileOperation& operation) {
    Instrumentation scope(step, enable || DeveloperSettings::enableTimingProfileLogging.value());
    std::int64_t duration = 0;
    try {
        // Thrown inside the try block, so a missing operation is handled like one that failed.
        if (!operation)
            throw std::bad_function_call();
        operation(scope);
        // Taken before the note and the laps below, so their logging does not add to the sample.
        duration = scope.elapsed();
        scope.note("note: executing timing profile sample fn took - " + std::to_string(duration) + "ms");
    } catch (...) {
        // A failed run is recorded as a sample of 0 ms, the emulator is not called, and the caller
        // still gets the exception.
        if (collector && *collector) {
            scope.lap("about to augment timing profile sample");
            (*collector)(step, 0);
        }
        throw;
    }
    if (collector && *collector) {
        scope.lap("about to augment timing profile sample");
        (*collector)(step, duration);
    }
    if (emulator && *emulator) {
        scope.lap("about to emulate timing profile average sample time");
        (*emulator)(step, duration);
    }
}

}  // namespace

void collectTimingProfileSample(TimingProfileSampleFunction collector, const std::string& step,
                                TimingProfileOperation operation) {
    // With false, the scope logs only when the enableTimingProfileLogging setting is on.
    sampleStep(&collector, nullptr, step, false, operation);
}

void collectTimingProfileSample(TimingProfileSampleFunction collector, const std::string& step, bool enable,
                                TimingProfileOperation operation) {
    sampleStep(&collector, nullptr, step, enable, operation);
}

void collectTimingProfileSampleAndEmulate(TimingProfileSampleFunction collector, TimingProfileSampleFunction emulator,
                                          const std::string& step, TimingProfileOperation operation) {
    sampleStep(&collector, &emulator, step, false, operation);
}

void collectTimingProfileSampleAndEmulate(TimingProfileSampleFunction collector, TimingProfileSampleFunction emulator,
                                          const std::string& step, bool enable, TimingProfileOperation operation) {
    sampleStep(&collector, &emulator, step, enable, operation);
}

void emulateTimingProfile(TimingProfileSampleFunction emulator, const std::string& step,
                          TimingProfileOperation operation) {
    // Without a collector nothing is recorded for a failing operation; its exception just passes
    // through.
    sampleStep(nullptr, &emulator, step, false, operation);
}
