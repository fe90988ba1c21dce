#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include <cstdint>
#include <functional>

namespace Jaydev {

/// The clock of the library's time-outs, in milliseconds: the monotonic process clock unless
/// a test put its own in place. Any thread may read it; replacing it while exchanges run is
/// safe but mixes the two clocks' times, so tests replace it before they start.
class JAYDEV_EXPORT ProcessClock {
public:
    using Source = std::function<std::int64_t()>;

    /// Milliseconds of the current clock.
    static std::int64_t milliseconds();
    /// Puts `source` in place of the clock (an empty function restores the process clock) and
    /// returns the one it replaced (empty for the process clock).
    static Source replace(Source source);

    /// Replaces the clock for its own lifetime.
    class Scope {
    public:
        explicit Scope(Source source) : m_previous(replace(std::move(source))) {}
        ~Scope() { replace(std::move(m_previous)); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Source m_previous;
    };
};

}  // namespace Jaydev
