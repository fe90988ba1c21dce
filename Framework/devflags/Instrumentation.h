#pragma once

#include "devflags/Export.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// A named timing scope. It sends "Begin", one line per lap with its milliseconds,
/// notes, "Final Lap" (after at least one lap) and "End" with the total, to its own
/// handler or else the process-wide one. Nested scopes (of any thread) indent their
/// lines by two more spaces per level. A switched-off scope measures but sends nothing.
class DEVFLAGS_EXPORT Instrumentation {
public:
    using MessageHandler = std::function<void(const std::string& line)>;
    /// Where a scope reads the time: nanoseconds of a clock that never goes back.
    using Clock = std::int64_t (*)();

    Instrumentation(std::string name, bool enabled, MessageHandler handler = {});
    Instrumentation(std::string name, MessageHandler handler);
    ~Instrumentation();

    Instrumentation(const Instrumentation&) = delete;
    Instrumentation& operator=(const Instrumentation&) = delete;

    /// Sends "label - N ms" and answers the milliseconds since the previous lap (or the start).
    std::int64_t lap(const std::string& label);
    /// The milliseconds since the start; sends nothing.
    std::int64_t elapsed() const;
    void note(const std::string& text);
    void notes(const std::vector<std::string>& texts);
    /// Sends the title, then each text as "title: text", one level deeper and without the scope's name.
    void notes(const std::vector<std::string>& texts, const std::string& title);

    /// Replaces the process-wide handler; an empty handler removes it.
    static void setGlobalLogMessageHandler(MessageHandler handler);
    /// The clock of the scopes made from now on (any thread; a scope keeps the one it began
    /// with); nullptr puts back the monotonic clock. Tests pass their own.
    static void setClock(Clock clock);

private:
    MessageHandler logFunction() const;
    void sendMessage(const std::string& text);
    void sendTimeMessage(std::int64_t milliseconds, const std::string& label);
    void unchecked_sendMessage(const MessageHandler& handler, const std::string& text) const;

    Clock m_clock;
    std::int64_t m_start = 0;    // m_clock's nanoseconds
    std::int64_t m_lastLap = 0;  // m_clock's nanoseconds
    std::string m_name;
    MessageHandler m_handler;
    std::int32_t m_lapCount = 0;
    std::int32_t m_depth = 0;
    bool m_enabled = true;
};
