#pragma once

#include "journaling/Export.h"
#include "Common/StrongId.h"
#include <cstdint>
#include <string>

namespace Halvane {
namespace Journaling {

class Context;
class ProgressMonitor;
struct JournalTestAccess;

/// Identifies one context within the process; 0 means no context.
using ContextId = StrongId<std::uint32_t, Context>;

/// How much an event matters. Only the values are fixed.
enum class Severity : std::int32_t {
    Normal = 0,  ///< events of contexts (begin, end, add, expect) and progress
    Note = -1,   ///< free-standing notes and warnings
    Stop = -2,   ///< reserved for the mediator's stop request
};

/// A point of the system clock in 100-nanosecond ticks since 1970-01-01 UTC.
using TimeStamp = std::int64_t;

/// One journal event: what it is about (the descriptor listeners are chosen by), a
/// message, a severity, the context it was posted in and when it was made. Context and
/// progress events carry two more texts and numbers, read through the decoding functions
/// of Context and by the progress monitor.
class JOURNALING_EXPORT Event {
public:
    /// Empty texts, context 0, severity Normal.
    Event();
    /// Empty message; the calling thread's current context.
    Event(std::string descriptor, Severity severity);
    /// The calling thread's current context.
    Event(std::string descriptor, std::string message, Severity severity);
    Event(std::string descriptor, std::string message, Severity severity, ContextId contextId);

    const std::string& getDescriptor() const { return m_descriptor; }
    const std::string& getMessage() const { return m_message; }
    Severity getSeverity() const { return m_severity; }
    ContextId getContextId() const { return m_contextId; }
    TimeStamp getTimeStamp() const { return m_timeStamp; }

    /// The current time in the unit of time stamps.
    static TimeStamp now();

private:
    friend class Context;
    friend class ProgressMonitor;
    friend struct JournalTestAccess;

    std::string m_descriptor;
    std::string m_message;
    Severity m_severity = Severity::Normal;
    ContextId m_contextId;
    TimeStamp m_timeStamp = 0;
    std::string m_firstText;
    std::string m_secondText;
    std::int32_t m_firstNumber = 0;
    std::int32_t m_secondNumber = 0;
};

}  // namespace Journaling
}  // namespace Halvane
