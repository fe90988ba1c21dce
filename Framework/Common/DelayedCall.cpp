#include "Common/DelayedCall.h"
#include "Common/MonotonicClock.h"
#include "Common/RunCatch.h"

#include <algorithm>
#include <chrono>
#include <system_error>

DelayedCall::DelayedCall(std::function<void()> function, std::int64_t delayMs)
    : m_function(std::move(function)), m_delayMs(delayMs) {
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
}

DelayedCall::~DelayedCall() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void DelayedCall::run() {
    {
        using namespace std::chrono;
        constexpr milliseconds longestWait = hours(24 * 10);
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto deadline = Common::MonotonicClock::now() + milliseconds(std::max<std::int64_t>(m_delayMs, 0));
        while (!m_cancelled) {
            const auto now = Common::MonotonicClock::now();
            if (now >= deadline)
                break;
            m_wake.wait_for(lock, std::min<Common::MonotonicClock::duration>(deadline - now, longestWait));
        }
        if (m_cancelled)
            return;
    }
    try {
        m_function();
    } catch (...) {
        RunCatch::handleCurrentException(false);
    }
}
