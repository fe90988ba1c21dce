#pragma once

// What the stress tests of the feature interfaces share: observers that catch a call after
// they were freed, and rounds of notification bursts against observers leaving.

#include "FeatureTestSupport.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace OmbrinFeatureTest {

// Counts the calls it gets; a call after it was freed is caught by the address sanitizer, and
// without one by the canary.
template <typename Base>
class Checked : public Base {
public:
    ~Checked() override { m_canary = 0; }
    void hit() {
        if (m_canary != kAlive)
            ++deadCalls;
        ++calls;
    }
    std::atomic<int> calls{0};
    static std::atomic<int> deadCalls;

private:
    static constexpr unsigned kAlive = 0xA11FE;
    volatile unsigned m_canary = kAlive;
};
template <typename Base>
std::atomic<int> Checked<Base>::deadCalls{0};

inline std::string burstOf(const std::string& method, const std::string& params, int count) {
    std::string burst;
    for (int i = 0; i < count; ++i) {
        burst += R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + "}";
        burst.push_back('\0');
    }
    return burst;
}

// Rounds of: a new observer registers, the projector pushes a burst, the observer leaves and is
// freed while the burst is still being handled; every tenth round the interface itself goes
// in the middle of a burst. The reading thread is a thread of its own, as a device's is.
template <typename Interface, typename ObserverType>
void burstsAgainstDeregistration(const std::string& method, const std::string& params, int rounds,
                                 const std::function<void(Wire&)>& prepare = {}) {
    Wire wire;
    wire->setRecording(false);
    if (prepare)
        prepare(wire);
    Pump pump(*wire.interpreter());
    const std::string burst = burstOf(method, params, 40);
    auto iface = std::make_unique<Interface>(nullptr, wire.interpreter());
    int reached = 0;
    for (int round = 0; round < rounds; ++round) {
        auto observer = std::make_unique<ObserverType>();
        iface->registerObserver(observer.get());
        wire->push(burst);
        // Wait for the burst to start reaching this observer, so that the leaving meets it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (observer->calls == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        reached += observer->calls > 0 ? 1 : 0;
        if (round % 10 == 9) {
            iface.reset();
            iface = std::make_unique<Interface>(nullptr, wire.interpreter());
        } else {
            iface->deregisterObserver(observer.get());
        }
        observer.reset();
    }
    // The last bursts run out on an interface with no observer.
    auto fence = std::make_unique<ObserverType>();
    iface->registerObserver(fence.get());
    wire->push(burstOf(method, params, 1));
    EXPECT_TRUE(wire.pumpUntil([&] { return fence->calls > 0; }) || fence->calls > 0);
    iface->deregisterObserver(fence.get());
    EXPECT_EQ(ObserverType::deadCalls.load(), 0);
    EXPECT_EQ(reached, rounds) << "every round's observer was reached by its burst";
}

}  // namespace OmbrinFeatureTest
