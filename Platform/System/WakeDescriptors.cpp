/*
 * Wraps Linux event and timer descriptors that become readable when signalled or expired, so a
 * poll loop can wait on them. Reading the counter also resets it, which makes the descriptor
 * unreadable until the next event.
 */
#include "System/WakeDescriptors.h"

#include "Common/HalvaneException.h"

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>

namespace Halvane {

namespace {

// Reads the 8-byte counter of a non-blocking descriptor: 0 when it is not readable.
uint64_t readCounter(int fd) {
    uint64_t value = 0;
    for (;;) {
        const ssize_t count = ::read(fd, &value, sizeof value);
        if (count == static_cast<ssize_t>(sizeof value))
            return value;
        if (count < 0 && errno == EINTR)
            continue;
        return 0;
    }
}

}  // namespace

EventFd::EventFd() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    // A throwing constructor skips the destructor, so close is never reached with an invalid
    // descriptor.
    if (m_fd < 0)
        HALVANE_THROW(HalvaneException, L"Unable to create an event descriptor");
}

EventFd::~EventFd() {
    ::close(m_fd);
}

void EventFd::signal() {
    const uint64_t one = 1;
    // Only an interrupted write is repeated. If the counter is full the write fails, but the
    // descriptor is then readable anyway.
    while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// Signals add up between reads: three calls of signal make one drain return 3, and a second return
// 0.
uint64_t EventFd::drain() {
    return readCounter(m_fd);
}

TimerFd::TimerFd() : m_fd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
    if (m_fd < 0)
        HALVANE_THROW(HalvaneException, L"Unable to create a timer descriptor");
}

TimerFd::~TimerFd() {
    ::close(m_fd);
}

void TimerFd::arm(int delayMs, int intervalMs) {
    itimerspec timing{};
    // A zero delay would disarm the timer: the earliest firing is one nanosecond away.
    const long delay = delayMs > 0 ? delayMs : 0;
    timing.it_value.tv_sec = delay / 1000;
    // A delay of 1500 ms becomes 1 s and 500000000 ns. Without a positive interval the timer fires
    // once.
    timing.it_value.tv_nsec = delay > 0 ? (delay % 1000) * 1000000L : 1;
    if (intervalMs > 0) {
        timing.it_interval.tv_sec = intervalMs / 1000;
        timing.it_interval.tv_nsec = (intervalMs % 1000) * 1000000L;
    }
    ::timerfd_settime(m_fd, 0, &timing, nullptr);
}

void TimerFd::disarm() {
    const itimerspec timing{};
    ::timerfd_settime(m_fd, 0, &timing, nullptr);
}

uint64_t TimerFd::expirations() {
    return readCounter(m_fd);
}

}  // namespace Halvane
