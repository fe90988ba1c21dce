#include "journaling/Event.h"

#include "journaling/ContextStacks.h"

#include <chrono>

namespace Halvane {
namespace Journaling {

Event::Event() : m_timeStamp(now()) {}

Event::Event(std::string descriptor, Severity severity)
    : Event(std::move(descriptor), std::string(), severity, ContextStacks::instance().current()) {}

Event::Event(std::string descriptor, std::string message, Severity severity)
    : Event(std::move(descriptor), std::move(message), severity, ContextStacks::instance().current()) {}

Event::Event(std::string descriptor, std::string message, Severity severity, ContextId contextId)
    : m_descriptor(std::move(descriptor)), m_message(std::move(message)), m_severity(severity), m_contextId(contextId),
      m_timeStamp(now()) {}

TimeStamp Event::now() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    // system_clock counts from 1970-01-01 UTC on every platform since C++20, and on
    // this one already.
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace Journaling
}  // namespace Halvane
