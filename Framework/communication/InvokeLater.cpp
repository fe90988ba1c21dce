#include "communication/InvokeLater.h"

#include "Common/RunCatch.h"

#include <stdexcept>

namespace Halvane {

InvokeLaterToken::InvokeLaterToken(std::function<void()> action, std::chrono::milliseconds delay) {
    m_thread = std::thread([this, action = std::move(action), delay]() mutable { run(std::move(action), delay); });
}

InvokeLaterToken::~InvokeLaterToken() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);  // waits for a running action
        m_cancelled = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void InvokeLaterToken::run(std::function<void()> action, std::chrono::milliseconds delay) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::now() + delay;
    for (;;) {
        if (m_cancelled)
            return;
        if (std::chrono::steady_clock::now() >= deadline) {
            RunCatch::run(action);
            return;
        }
        m_wake.wait_until(lock, deadline);
    }
}

std::unique_ptr<InvokeLaterToken> invokeLater(std::function<void()> action, std::chrono::milliseconds delay) {
    if (!action)
        throw std::logic_error("callback function is nullptr");
    return std::make_unique<InvokeLaterToken>(std::move(action), delay);
}

}  // namespace Halvane
