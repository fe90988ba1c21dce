/*
 * Decides when a faked call goes on and what it answers. A call to take() copies the script's
 * settings under the lock and acts on them after releasing it, so a sleeping or gated call holds
 * up neither the other calls nor the setters. The gate uses one condition variable for both its
 * opening and its count of waiting calls.
 */
#include "Testing/FakeScript.h"

#include <thread>

namespace PlatformTesting {

void FakeGate::open() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
    }
    m_changed.notify_all();
}

void FakeGate::close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = false;
}

void FakeGate::pass() {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_waiting;
    // Wakes waitForWaiting(), which watches the count through the same condition variable as the
    // calls held here.
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_open; });
    --m_waiting;
}

int FakeGate::waiting() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting;
}

bool FakeGate::waitForWaiting(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_waiting >= count; });
}

FakeScript& FakeScript::add(Outcome outcome) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outcomes.push_back(std::move(outcome));
    return *this;
}

FakeScript& FakeScript::withoutResult() {
    return add(Outcome{std::any(), nullptr, true});
}

FakeScript& FakeScript::latency(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_latency = delay;
    return *this;
}

FakeScript& FakeScript::sleepWith(Sleep sleep) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sleep = std::move(sleep);
    return *this;
}

FakeScript& FakeScript::blockOn(std::shared_ptr<FakeGate> gate) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gate = std::move(gate);
    return *this;
}

FakeScript& FakeScript::onCall(std::function<void(const FakeArgs&)> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hook = std::move(hook);
    return *this;
}

void FakeScript::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outcomes.clear();
    m_next = 0;
    m_latency = std::chrono::milliseconds(0);
    m_sleep = nullptr;
    m_gate.reset();
    m_hook = nullptr;
}

std::optional<FakeScript::Outcome> FakeScript::take(const FakeArgs& args) {
    std::chrono::milliseconds latency;
    Sleep sleep;
    // This copy keeps the gate alive for a waiting call even if reset() drops the script's own.
    std::shared_ptr<FakeGate> gate;
    std::function<void(const FakeArgs&)> hook;
    std::optional<Outcome> outcome;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        latency = m_latency;
        sleep = m_sleep;
        gate = m_gate;
        hook = m_hook;
        if (!m_outcomes.empty()) {
            // Copied, not moved, because the last outcome is given again: with A and B scripted,
            // three calls get A, B, B.
            outcome = m_outcomes[m_next];
            if (m_next + 1 < m_outcomes.size())
                ++m_next;
        }
    }
    // The outcome is already chosen here, so outcomes added or a reset() during the hook, latency
    // or gate affect later calls only. A scripted error is thrown after all three.
    if (hook)
        hook(args);
    if (latency.count() > 0) {  // the device's scripted slowness
        if (sleep)
            sleep(latency);
        else
            std::this_thread::sleep_for(latency);
    }
    if (gate)
        gate->pass();
    if (outcome && outcome->error)
        std::rethrow_exception(outcome->error);
    return outcome;
}

}  // namespace PlatformTesting
