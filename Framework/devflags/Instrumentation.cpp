/*
 * Times a named scope and sends its progress as indented text lines to a handler. A process-wide
 * count of live scopes gives each new scope its depth, so indentation follows how many scopes
 * exist at that moment, whichever thread made them. Lines pass through one lookup that picks the
 * scope's own handler or else a copy of the global one. The constructor and destructor frame the
 * laps and notes with "Begin" and "End".
 */
#include "devflags/Instrumentation.h"

#include "Common/MonotonicClock.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<std::int32_t> liveScopes{0};

// The process-wide handler. It is swapped under a mutex and copied out for each line,
// so replacing it while another thread's scope is sending is no data race.
std::mutex globalHandlerMutex;
Instrumentation::MessageHandler globalHandler;

// Copying lets the handler run after the mutex is released, so a handler may itself replace the
// global one without a deadlock.
Instrumentation::MessageHandler globalHandlerCopy() {
    std::lock_guard<std::mutex> lock(globalHandlerMutex);
    return globalHandler;
}

// Drops the fraction: 1,999,999 ns gives 1 ms, so laps can add up to less than the total.
std::int64_t toMilliseconds(std::int64_t nanoseconds) {
    return nanoseconds / 1000000;
}

// The clock a test put in place of the monotonic one, or nullptr.
std::atomic<Instrumentation::Clock> clockOverride{nullptr};

Instrumentation::Clock currentClock() {
    // Loaded once, so a concurrent reset to nullptr cannot slip in between the test and the
    // return.
    const Instrumentation::Clock clock = clockOverride.load();
    return clock ? clock : &Common::monotonicNanoseconds;
}

}  // namespace

Instrumentation::Instrumentation(std::string name, bool enabled, MessageHandler handler)
    : m_clock(currentClock()), m_name(std::move(name)), m_handler(std::move(handler)), m_enabled(enabled) {
    // fetch_add answers the count before this scope: the first scope gets depth 0, one opened
    // inside it gets 1.
    m_depth = liveScopes.fetch_add(1);
    try {
        sendMessage("Begin");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the count is taken back here;
        // otherwise later scopes would stay indented too far.
        liveScopes.fetch_sub(1);
        throw;
    }
    // From here on lines sit one level deeper than "Begin"; the destructor undoes this so that
    // "End" lines up with it.
    ++m_depth;
    // Read after "Begin" was sent, so the time spent in the handler is not measured.
    m_start = m_lastLap = m_clock();
}

Instrumentation::Instrumentation(std::string name, MessageHandler handler)
    : Instrumentation(std::move(name), true, std::move(handler)) {}

Instrumentation::~Instrumentation() {
    // An exception leaving a destructor would end the program. Two separate try blocks let "End"
    // go out even when "Final Lap" fails.
    try {
        if (m_lapCount > 0)
            lap("Final Lap");
    } catch (...) {
    }
    liveScopes.fetch_sub(1);
    --m_depth;
    try {
        sendTimeMessage(elapsed(), "End");
    } catch (...) {
    }
}

std::int64_t Instrumentation::lap(const std::string& label) {
    const std::int64_t now = m_clock();
    const std::int64_t milliseconds = toMilliseconds(now - m_lastLap);
    // Moved on before sending, so the handler's time counts towards the next lap.
    m_lastLap = now;
    sendTimeMessage(milliseconds, label);
    ++m_lapCount;
    return milliseconds;
}

std::int64_t Instrumentation::elapsed() const {
    return toMilliseconds(m_clock() - m_start);
}

void Instrumentation::note(const std::string& text) {
    sendMessage(text);
}

void Instrumentation::notes(const std::vector<std::string>& texts) {
    for (const auto& text : texts)
        sendMessage(text);
}

void Instrumentation::notes(const std::vector<std::string>& texts, const std::string& title) {
    if (title.empty()) {
        notes(texts);
        return;
    }
    sendMessage(title);
    const MessageHandler handler = logFunction();
    if (!handler)
        return;
    // At depth 1, title "Files" and text "a.txt" give four spaces and "Files: a.txt".
    const std::string prefix = std::string(static_cast<std::size_t>(m_depth + 1) * 2, ' ') + title + ": ";
    for (const auto& text : texts)
        handler(prefix + text);
}

void Instrumentation::setGlobalLogMessageHandler(MessageHandler handler) {
    MessageHandler previous;
    {
        std::lock_guard<std::mutex> lock(globalHandlerMutex);
        previous = std::move(globalHandler);
        globalHandler = std::move(handler);
    }
    // `previous` is destroyed here, outside the lock.
}

void Instrumentation::setClock(Clock clock) {
    clockOverride.store(clock);
}

Instrumentation::MessageHandler Instrumentation::logFunction() const {
    if (!m_enabled)
        return {};
    if (m_handler)
        return m_handler;
    return globalHandlerCopy();
}

void Instrumentation::sendMessage(const std::string& text) {
    const MessageHandler handler = logFunction();
    if (handler)
        unchecked_sendMessage(handler, text);
}

void Instrumentation::sendTimeMessage(std::int64_t milliseconds, const std::string& label) {
    const MessageHandler handler = logFunction();
    if (handler)
        unchecked_sendMessage(handler, label + " - " + std::to_string(milliseconds) + " ms");
}

// The handler must not be empty. The depth is held at 0 or above because a negative one would turn
// into a huge size. Depth 2, name "load" and text "Begin" give four spaces and "load: Begin".
void Instrumentation::unchecked_sendMessage(const MessageHandler& handler, const std::string& text) const {
    std::string line(static_cast<std::size_t>(m_depth > 0 ? m_depth : 0) * 2, ' ');
    line += m_name;
    line += ": ";
    line += text;
    handler(line);
}
