#include "communication/ExponentialBackoffConnectionStrategy.h"

#include <algorithm>
#include <stdexcept>

namespace Halvane {

namespace {

std::int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ExponentialBackoffConnectionStrategy::ExponentialBackoffConnectionStrategy(InvokeLaterFunction invokeLaterFunction,
                                                                           Clock clock)
    : m_invokeLater(std::move(invokeLaterFunction)), m_clock(clock ? std::move(clock) : Clock(steadyNanoseconds)) {}

ExponentialBackoffConnectionStrategy::~ExponentialBackoffConnectionStrategy() {
    stop();
}

void ExponentialBackoffConnectionStrategy::configure(std::int64_t initialDelayMs, std::int64_t maximumDelayMs,
                                                     std::int64_t resetThresholdMs, double multiplier) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initialDelay = initialDelayMs;
    m_maximumDelay = maximumDelayMs;
    m_resetThreshold = resetThresholdMs;
    m_multiplier = multiplier;
}

void ExponentialBackoffConnectionStrategy::setConnectAction(std::function<void()> action) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connectAction = std::move(action);
}

void ExponentialBackoffConnectionStrategy::setInvokeLaterFunction(InvokeLaterFunction function) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_invokeLater = std::move(function);
}

std::function<void()> ExponentialBackoffConnectionStrategy::connectAction() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connectAction;
}

void ExponentialBackoffConnectionStrategy::notifyConnected() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connectedAt = m_clock();
}

void ExponentialBackoffConnectionStrategy::notifyDisconnected() {
    std::unique_ptr<InvokeLaterToken> previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return;
        if (m_currentDelay == kUnsetDelay) {
            m_currentDelay = m_initialDelay;
        } else if (m_connectedAt != kUnsetConnectedAt) {
            const std::int64_t lastedNs = m_clock() - m_connectedAt;
            if (lastedNs < m_resetThreshold * 1000000) {
                const auto grown = static_cast<std::int32_t>(static_cast<double>(m_currentDelay) * m_multiplier + 0.5);
                m_currentDelay = std::min<std::int64_t>(m_maximumDelay, grown);
            } else {
                m_currentDelay = m_initialDelay;
            }
        }
        m_connectedAt = kUnsetConnectedAt;
        if (!m_invokeLater)
            throw std::logic_error("invoke later function is nullptr");
        previous = std::move(m_pendingAttempt);
        m_pendingAttempt = m_invokeLater(m_connectAction, std::chrono::milliseconds(m_currentDelay));
    }
    // The replaced attempt is cancelled (or waited for) outside the lock.
}

void ExponentialBackoffConnectionStrategy::cancelPendingAttempt() {
    std::unique_ptr<InvokeLaterToken> pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pending = std::move(m_pendingAttempt);
    }
}

void ExponentialBackoffConnectionStrategy::stop() {
    std::unique_ptr<InvokeLaterToken> pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        pending = std::move(m_pendingAttempt);
    }
}

std::int64_t ExponentialBackoffConnectionStrategy::currentDelay() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_currentDelay;
}

bool ExponentialBackoffConnectionStrategy::hasPendingAttempt() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pendingAttempt != nullptr;
}

}  // namespace Halvane
