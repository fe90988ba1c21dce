#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace Ombrin {

/// The clock and the sleep a projector device's polling thread and its draw-synchronisation
/// delay use. The system's by default; tests give their own so that nothing waits out the
/// heartbeat period. The functions are called from the polling thread and from the threads
/// that draw, at the same time.
struct PollingTiming {
    /// The 32-bit millisecond tick count; it wraps around.
    std::function<std::uint32_t()> tickCountMs;
    /// The steady clock.
    std::function<std::chrono::steady_clock::time_point()> steadyNow;
    /// Sleeps about that long (it may wake early).
    std::function<void(std::chrono::steady_clock::duration)> sleepFor;

    static PollingTiming system();
};

}  // namespace Ombrin
