#pragma once

#include "communication/Export.h"
#include "communication/InvokeLater.h"
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Halvane {

/// Schedules a new connection attempt after every disconnection, each delay longer than the
/// last while connections keep dropping soon, back at the initial delay after a long-lived
/// one. Its notifications come from the transport thread, its settings and cancellation from
/// any other; one mutex guards its state, and no token is destroyed while it is held.
class DEVICELINK_EXPORT ExponentialBackoffConnectionStrategy {
public:
    /// Steady-clock nanoseconds.
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int64_t kUnsetDelay = INT64_MAX;
    static constexpr std::int64_t kUnsetConnectedAt = INT64_MIN;

    explicit ExponentialBackoffConnectionStrategy(InvokeLaterFunction invokeLaterFunction = invokeLater,
                                                  Clock clock = Clock());
    /// Cancels the scheduled attempt.
    ~ExponentialBackoffConnectionStrategy();
    ExponentialBackoffConnectionStrategy(const ExponentialBackoffConnectionStrategy&) = delete;
    ExponentialBackoffConnectionStrategy& operator=(const ExponentialBackoffConnectionStrategy&) = delete;

    void configure(std::int64_t initialDelayMs, std::int64_t maximumDelayMs, std::int64_t resetThresholdMs,
                   double multiplier);
    void setConnectAction(std::function<void()> action);
    void setInvokeLaterFunction(InvokeLaterFunction function);
    std::function<void()> connectAction() const;

    /// A connection was made.
    void notifyConnected();
    /// The connection ended: schedules the next attempt (std::logic_error "invoke later
    /// function is nullptr" without a scheduler).
    void notifyDisconnected();
    /// Cancels the scheduled attempt, waiting for it when it runs.
    void cancelPendingAttempt();
    /// Cancels the scheduled attempt and schedules none from now on.
    void stop();

    /// The delay of the last scheduled attempt; kUnsetDelay before the first.
    std::int64_t currentDelay() const;
    bool hasPendingAttempt() const;

private:
    mutable std::mutex m_mutex;
    std::int64_t m_initialDelay = 1000;
    std::int64_t m_maximumDelay = 60000;
    std::int64_t m_resetThreshold = 60000;
    double m_multiplier = 1.5;
    std::function<void()> m_connectAction;
    InvokeLaterFunction m_invokeLater;
    Clock m_clock;
    std::int64_t m_currentDelay = kUnsetDelay;
    std::int64_t m_connectedAt = kUnsetConnectedAt;
    std::unique_ptr<InvokeLaterToken> m_pendingAttempt;
    bool m_stopped = false;
};

}  // namespace Halvane
