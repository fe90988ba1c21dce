#include "FeatureTestSupport.h"

#include "DeviceManager/Ombrin/features/OmbrinControl.h"
#include "DeviceManager/Ombrin/features/OmbrinDynamicStatus.h"
#include "DeviceManager/Ombrin/features/OmbrinLanguage.h"
#include "DeviceManager/Ombrin/features/OmbrinLens.h"
#include "DeviceManager/Ombrin/features/OmbrinStatus.h"
#include "Common/JsonCompat.h"
#include "Devices/Observers.h"
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>

using namespace OmbrinFeatureTest;

namespace {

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

struct ControlChecked : Checked<ControlObserver> {
    void powerChanged(unsigned) override { hit(); }
    void inputListChanged(const std::vector<TestPatternItem>&) override { hit(); }
};
struct LanguageChecked : Checked<LanguageObserver> {
    void languageChanged(LanguageInterface::Language) override { hit(); }
};
struct LensChecked : Checked<LensObserver> {
    void focusValue(int) override { hit(); }
};
struct StatusChecked : Checked<DynamicStatusObserver> {
    void itemsChanged(const std::vector<StatusItem>&) override { hit(); }
};

std::string burstOf(const std::string& method, const std::string& params, int count) {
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
void burstsAgainstDeregistration(const std::string& method, const std::string& params, int rounds) {
    Wire wire;
    wire->setRecording(false);
    wire->setResult("status:getGroups", json("[]"));
    for (const char* m : {"status:addGroupListener", "status:addAlarmListener"})
        wire->setResult(m, Json::Value(true));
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

}  // namespace

TEST(OmbrinFeatureStress, LanguageBurstsAgainstDeregistration) {
    burstsAgainstDeregistration<OmbrinLanguage, LanguageChecked>("notify", R"({"code":"LOC+LANG","value":1})", 100);
}

TEST(OmbrinFeatureStress, ControlBurstsAgainstDeregistration) {
    burstsAgainstDeregistration<OmbrinControl, ControlChecked>(
        "notify", R"({"code":"CHA","list":[[1,"A"],[2,"B"]],"value":2})", 100);
}

TEST(OmbrinFeatureStress, LensBurstsAgainstDeregistration) {
    burstsAgainstDeregistration<OmbrinLens, LensChecked>("notify", R"({"code":"FCS","value":3})", 100);
}

TEST(OmbrinFeatureStress, DynamicStatusBurstsAgainstDeregistration) {
    burstsAgainstDeregistration<OmbrinDynamicStatus, StatusChecked>("status:notify",
                                                                    R"([{"group":"LAMP","idx":1,"value":"on"}])", 100);
}

TEST(OmbrinFeatureStress, AnObserverMayLeaveInsideItsOwnCall) {
    Wire wire;
    Pump pump(*wire.interpreter());
    OmbrinControl control(nullptr, wire.interpreter());
    struct Leaving : ControlObserver {
        OmbrinControl* control = nullptr;
        std::atomic<int> calls{0};
        void powerChanged(unsigned) override {
            ++calls;
            control->deregisterObserver(this);
        }
    } leaving;
    leaving.control = &control;
    control.registerObserver(&leaving);
    wire->push(burstOf("notify", R"({"code":"PWR","value":1})", 5));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (leaving.calls == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    // The rest of the burst finds no observer; a fence on another interface shows it was handled.
    OmbrinLanguage language(nullptr, wire.interpreter());
    LanguageChecked fence;
    language.registerObserver(&fence);
    wire->push(burstOf("notify", R"({"code":"LOC+LANG","value":1})", 1));
    while (fence.calls == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    EXPECT_EQ(fence.calls, 1);
    EXPECT_EQ(leaving.calls, 1);
    EXPECT_FALSE(control.hasObservers());
    language.deregisterObserver(&fence);
}

TEST(OmbrinFeatureStress, InputListsRefilledByCallsAndNotificationsAtOnce) {
    Wire wire;
    wire->setResult("getProperties", "CHA", json(R"({"list":[[1,"A"],[2,"B"],[3,"C"]]})"));
    Pump pump(*wire.interpreter());
    OmbrinControl control(nullptr, wire.interpreter());
    ControlChecked observer;
    control.registerObserver(&observer);
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < 30 && !stop; ++i)
                control.getInputSignalList();
        });
    }
    for (int round = 0; round < 20; ++round)
        wire->push(burstOf("notify", R"({"code":"CHA","list":[[7,"X"]],"value":7})", 10));
    for (std::thread& caller : callers)
        caller.join();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (observer.calls < 200 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    EXPECT_EQ(observer.calls, 200) << "one list call per notification";
    control.deregisterObserver(&observer);
    const std::size_t size = control.getInputSignalList().size();
    EXPECT_EQ(size, 3u) << "the last refill was the call's";
}

TEST(OmbrinFeatureStress, TheResolutionIsCachedOnceForEveryThread) {
    Wire wire;
    wire->setResult("get", "OTR+HRES", Json::Value(1920));
    wire->setResult("get", "OTR+VRES", Json::Value(1200));
    OmbrinStatus status(nullptr, wire.interpreter());
    std::vector<std::thread> readers;
    std::atomic<int> right{0};
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                right += status.getNativeResolution() == std::vector<int>{1920, 1200} ? 1 : 0;
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(right, 200);
    EXPECT_LE(wire->count("get"), 8u) << "at most one pair of requests per thread before the cache";
}
