#include "DeviceManager/Jaydev/ProcessClock.h"

#include "Common/MonotonicClock.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace Jaydev {
namespace {

std::shared_mutex& clockMutex() {
    static std::shared_mutex mutex;
    return mutex;
}

// Guarded by clockMutex(); set only by tests.
ProcessClock::Source& replacement() {
    static ProcessClock::Source source;
    return source;
}

// Read without the lock on the common path: false until a test replaces the clock.
std::atomic<bool> replaced{false};

}  // namespace

std::int64_t ProcessClock::milliseconds() {
    if (replaced.load(std::memory_order_acquire)) {
        Source source;
        {
            std::shared_lock<std::shared_mutex> lock(clockMutex());
            source = replacement();
        }
        if (source)
            return source();  // outside the lock: the source may take locks of its own
    }
    return Common::monotonicMilliseconds();
}

ProcessClock::Source ProcessClock::replace(Source source) {
    std::unique_lock<std::shared_mutex> lock(clockMutex());
    Source previous = std::move(replacement());
    replacement() = std::move(source);
    replaced.store(static_cast<bool>(replacement()), std::memory_order_release);
    return previous;
}

}  // namespace Jaydev
