#include "Common/EventRecorder.h"

#include "Common/Utf.h"
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string_view>

namespace EventRecorderLib {

std::uint64_t queryPerformanceCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t queryPerformanceFrequency() {
    return 1000000000ULL;
}

EventRecorder* EventRecorder::instance() {
    static EventRecorder recorder;  // one-time initialisation is thread-safe
    return &recorder;
}

EventRecorder::EventRecorder() {
    m_events.reserve(kReservedEvents);
}

EventRecorder::~EventRecorder() = default;

void EventRecorder::begin(const char* name, std::uint16_t tag, std::uint64_t counter) {
    if (enabled.load(std::memory_order_relaxed))
        append(name, tag, counter, 1);
}

void EventRecorder::end(const char* name, std::uint16_t tag, std::uint64_t counter) {
    if (enabled.load(std::memory_order_relaxed))
        append(name, tag, counter, 2);
}

void EventRecorder::append(const char* name, std::uint16_t tag, std::uint64_t counter, std::uint8_t kind) {
    CriticalSectionLock::Scope scope(m_lock);
    m_events.push_back(RecordedEvent{counter, name, tag, kind});
}

std::size_t EventRecorder::eventCount() const {
    CriticalSectionLock::Scope scope(m_lock);
    return m_events.size();
}

void EventRecorder::dump(const std::wstring& fileName) {
    CriticalSectionLock::Scope scope(m_lock);
    std::FILE* file = std::fopen(Common::wideToUtf8(fileName).c_str(), "w");
    if (!file)
        return;
    std::fprintf(file, "%016" PRIX64 "\n", queryPerformanceFrequency());

    // The name table: every distinct text gets the next number, in order of first appearance,
    // as a child of the root (number 0). Texts are compared, not pointers.
    std::map<std::string_view, int> numbers;
    std::vector<std::string_view> names;
    for (const RecordedEvent& e : m_events) {
        std::string_view name = e.name ? std::string_view(e.name) : std::string_view();
        if (numbers.emplace(name, static_cast<int>(names.size()) + 1).second)
            names.push_back(name);
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        std::fprintf(file, "%d,%d,%.*s\n", static_cast<int>(i) + 1, 0, static_cast<int>(names[i].size()),
                     names[i].data());
    std::fputs("\n", file);
    for (const RecordedEvent& e : m_events) {
        std::string_view name = e.name ? std::string_view(e.name) : std::string_view();
        std::fprintf(file, "%d,%d,%d,%016" PRIX64 "\n", numbers[name], static_cast<int>(e.tag),
                     static_cast<int>(e.kind), e.counter);
    }
    std::fclose(file);
    m_events.clear();  // the reserved room stays
}

}  // namespace EventRecorderLib
