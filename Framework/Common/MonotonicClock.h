#pragma once

#include <chrono>
#include <cstdint>

// The clock of every time-out and elapsed time: monotonic, never process CPU time.
namespace Common {

using MonotonicClock = std::chrono::steady_clock;

inline std::int64_t monotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(MonotonicClock::now().time_since_epoch()).count();
}

/// Seconds from `start` to now.
inline double secondsSince(MonotonicClock::time_point start) {
    return std::chrono::duration<double>(MonotonicClock::now() - start).count();
}

inline std::int64_t monotonicMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(MonotonicClock::now().time_since_epoch()).count();
}

}  // namespace Common
