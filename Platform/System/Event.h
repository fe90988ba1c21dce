#pragma once

#include "System/Export.h"
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Halvane {

/// A signalled/unsignalled flag threads wait on. A manual-reset event stays signalled until
/// reset() and releases every waiter; an auto-reset event releases one waiter per set() and
/// falls back to unsignalled. All members may be called from any thread.
class PLATFORMSYSTEM_EXPORT Event {
public:
    explicit Event(bool manualReset = true, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    bool isSet() const;
    /// Waits until the event is signalled.
    void wait();
    /// Waits at most `timeout`: true when the event was signalled.
    bool waitFor(std::chrono::milliseconds timeout);

private:
    bool takeLocked();

    const bool m_manualReset;
    mutable std::mutex m_mutex;  // guards m_set
    std::condition_variable m_changed;
    bool m_set;
};

}  // namespace Halvane
