#pragma once

#include "System/Export.h"
#include <cstdint>

namespace Halvane {

/// An eventfd counter that wakes a poll on another thread. signal() may be called from any
/// thread; drain() and the poll belong to the owner.
class PLATFORMSYSTEM_EXPORT EventFd {
public:
    EventFd();  // throws HalvaneException when the system has no descriptor left
    ~EventFd();
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;

    /// Readable in poll while signalled.
    int fd() const { return m_fd; }
    /// Adds one to the counter, making the descriptor readable.
    void signal();
    /// The signals since the last drain (0 when none), clearing them.
    uint64_t drain();

private:
    int m_fd = -1;
};

/// A monotonic timerfd. One owner.
class PLATFORMSYSTEM_EXPORT TimerFd {
public:
    TimerFd();  // throws HalvaneException when the system has no descriptor left
    ~TimerFd();
    TimerFd(const TimerFd&) = delete;
    TimerFd& operator=(const TimerFd&) = delete;

    /// Readable in poll once the timer fired.
    int fd() const { return m_fd; }
    /// Fires once after `delayMs`, then every `intervalMs` when that is above 0.
    void arm(int delayMs, int intervalMs = 0);
    void disarm();
    /// The expirations since the last call (0 when none), clearing them.
    uint64_t expirations();

private:
    int m_fd = -1;
};

}  // namespace Halvane
