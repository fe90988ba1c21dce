#pragma once

#include "Common/CriticalSectionLock.h"
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace EventRecorderLib {

/// One recorded step: the counter value, the name (borrowed, not copied), a tag and the kind.
struct RecordedEvent {
    std::uint64_t counter;
    const char* name;
    std::uint16_t tag;
    std::uint8_t kind;  // 1 begin, 2 end
};

/// The current value of the high-resolution counter that recorded events carry.
std::uint64_t queryPerformanceCounter();
/// Counts of queryPerformanceCounter per second.
std::uint64_t queryPerformanceFrequency();

/// A developer instrument: while `enabled`, begin and end events with a name, a tag and a
/// counter value are kept in memory; dump writes them with the counter frequency and a
/// numbered table of the names, then forgets them. Each library that links the common code
/// has a recorder of its own.
/// Thread rule: begin, end and dump may be called from any thread (one lock serialises them);
/// the switch may be flipped from any thread, an event at the moment of switching may be lost.
class EventRecorder {
public:
    static constexpr std::size_t kReservedEvents = 20000;

    /// The library's recorder, made on first use with recording off.
    static EventRecorder* instance();

    EventRecorder();
    virtual ~EventRecorder();
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    /// Appends a begin event while recording; `name` must live until the next dump.
    void begin(const char* name, std::uint16_t tag, std::uint64_t counter);
    /// Appends an end event while recording.
    void end(const char* name, std::uint16_t tag, std::uint64_t counter);
    /// Writes the recorded events to `fileName` and empties the memory. When the file cannot
    /// be opened nothing is written and the events stay.
    void dump(const std::wstring& fileName);

    /// The number of events kept now.
    std::size_t eventCount() const;

    /// The recording switch, off at creation.
    std::atomic<bool> enabled{false};

private:
    void append(const char* name, std::uint16_t tag, std::uint64_t counter, std::uint8_t kind);

    std::vector<RecordedEvent> m_events;
    mutable CriticalSectionLock m_lock;  // guards m_events
};

}  // namespace EventRecorderLib
