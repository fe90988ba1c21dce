#pragma once

#include "devflags/Instrumentation.h"

#include <atomic>
#include <cstdint>

namespace DevFlagsTest {

/// The scopes' clock for one test: it stands still until the test moves it on, so the times
/// the scopes report are exactly what the test made pass.
class StoppedClock {
public:
    StoppedClock() {
        s_nanoseconds = 5000000000;
        Instrumentation::setClock([] { return s_nanoseconds.load(); });
    }
    ~StoppedClock() { Instrumentation::setClock(nullptr); }
    StoppedClock(const StoppedClock&) = delete;
    StoppedClock& operator=(const StoppedClock&) = delete;

    void advance(std::int64_t nanoseconds) { s_nanoseconds += nanoseconds; }
    void advanceMs(std::int64_t milliseconds) { advance(milliseconds * 1000000); }

private:
    static inline std::atomic<std::int64_t> s_nanoseconds{0};
};

}  // namespace DevFlagsTest
