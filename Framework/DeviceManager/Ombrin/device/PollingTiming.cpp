/*
 * Supplies the real clock and sleep, both on steady time, so changes to the wall clock do not
 * disturb polling.
 */
#include "DeviceManager/Ombrin/device/PollingTiming.h"

#include <thread>

namespace Ombrin {

PollingTiming PollingTiming::system() {
    PollingTiming timing;
    timing.tickCountMs = [] {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        // Keeps the low 32 bits, so the count restarts at 0 after 4294967296 ms, about 49.7 days.
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    };
    timing.steadyNow = [] { return std::chrono::steady_clock::now(); };
    timing.sleepFor = [](std::chrono::steady_clock::duration duration) { std::this_thread::sleep_for(duration); };
    return timing;
}

}  // namespace Ombrin
