#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

/// Runs a function once on a thread of its own after a delay, unless the object goes first.
/// The object owns its thread: the destructor cancels a pending call, waits for a running one
/// and joins. An exception that leaves the function goes to RunCatch and ends the thread.
/// Thread rule: made and destroyed on one thread, never on its own; the destructor must not run
/// on the call's thread.
class DelayedCall {
public:
    /// Starts the thread at once; std::system_error (resource_unavailable_try_again) when no
    /// thread can be started.
    DelayedCall(std::function<void()> function, std::int64_t delayMs);
    ~DelayedCall();
    DelayedCall(const DelayedCall&) = delete;
    DelayedCall& operator=(const DelayedCall&) = delete;

private:
    void run();

    std::function<void()> m_function;
    const std::int64_t m_delayMs;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_cancelled = false;  // guarded by m_mutex
    std::thread m_thread;      // last: started once the members above exist
};
