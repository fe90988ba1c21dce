/*
 * Runs the feature interfaces with several threads at once: a Pump reads notifications while the
 * test thread registers, removes and frees observers or calls the interface. The checked observers
 * count their calls and the calls that come after they were freed. Four tests only choose the
 * interface, observer and message for burstsAgainstDeregistration; the others set up their own
 * threads. Waiting loops have a limit of ten seconds, so a lost call ends in a failed expectation
 * and not in a hang.
 */
#include "FeatureStressSupport.h"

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

// Both overrides count into the same number, so a test that compares exact counts must send a
// message that leads to just one of them. The count of dead calls is static per observer base and
// so is shared by all objects of this type.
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

// The dynamic status interface asks for its groups and listeners when it is made.
void answerStatusListeners(Wire& wire) {
    // Has to be in place before the interface is constructed, which is why this function is handed
    // over as the prepare step and not called afterwards.
    wire->setResult("status:getGroups", json("[]"));
    for (const char* m : {"status:addGroupListener", "status:addAlarmListener"})
        wire->setResult(m, Json::Value(true));
}

}  // namespace

// Of the 100 rounds, those numbered 9, 19 and so on up to 99 destroy the interface instead of
// deregistering, so 10 interfaces go while a burst of 40 messages is being read.
TEST(OmbrinFeatureStress, LanguageBurstsAgainstDeregistration) {
    burstsAgainstDeregistration<OmbrinLanguage, LanguageChecked>("notify", R"({"code":"LOC+LANG","value":1})", 100);
}

// This message carries a list as well as a value, so the observer may leave while a filled vector
// is being handed to it.
TEST(OmbrinFeatureStress, ControlBurstsAgainstDeregistration) {
    burstsAgainstDeregistration<OmbrinControl, ControlChecked>(
        "notify", R"({"code":"CHA","list":[[1,"A"],[2,"B"]],"value":2})", 100);
}

TEST(OmbrinFeatureStress, LensBurstsAgainstDeregistration) {
    burstsAgainstDeregistration<OmbrinLens, LensChecked>("notify", R"({"code":"FCS","value":3})", 100);
}

TEST(OmbrinFeatureStress, DynamicStatusBurstsAgainstDeregistration) {
    burstsAgainstDeregistration<OmbrinDynamicStatus, StatusChecked>(
        "status:notify", R"([{"group":"LAMP","idx":1,"value":"on"}])", 100, answerStatusListeners);
}

// The call comes on the Pump's thread, and the deregistration is made from inside it. A
// deregistration that waited for running calls to end would wait for itself here.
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
    // Set before registering, because the Pump's thread may call the observer as soon as it is
    // known.
    leaving.control = &control;
    control.registerObserver(&leaving);
    // Five messages in one piece, of which only the first may reach the observer; hence the
    // expected count of 1 below.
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
    // Needed before the fence goes out of scope: it is destroyed before the interface and while
    // the Pump still runs.
    language.deregisterObserver(&fence);
}

TEST(OmbrinFeatureStress, InputListsRefilledByCallsAndNotificationsAtOnce) {
    Wire wire;
    // The call's answer has three entries and the notification's list has one, so the size of a
    // list tells which of them filled it.
    wire->setResult("getProperties", "CHA", json(R"({"list":[[1,"A"],[2,"B"],[3,"C"]]})"));
    Pump pump(*wire.interpreter());
    OmbrinControl control(nullptr, wire.interpreter());
    ControlChecked observer;
    control.registerObserver(&observer);
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t) {
        // Each caller refills the list from its own thread while the Pump's thread refills it from
        // notifications, which is the overlap under test.
        callers.emplace_back([&] {
            for (int i = 0; i < 30 && !stop; ++i)
                control.getInputSignalList();
        });
    }
    // 20 bursts of 10 messages give the 200 list calls expected below.
    for (int round = 0; round < 20; ++round)
        wire->push(burstOf("notify", R"({"code":"CHA","list":[[7,"X"]],"value":7})", 10));
    for (std::thread& caller : callers)
        caller.join();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (observer.calls < 200 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    EXPECT_EQ(observer.calls, 200) << "one list call per notification";
    control.deregisterObserver(&observer);
    // All 200 notifications have been delivered by now, so nothing competes with this call. A size
    // of 3 shows that a refill replaces the old entries: appending to the notification's one entry
    // would give 4.
    const std::size_t size = control.getInputSignalList().size();
    EXPECT_EQ(size, 3u) << "the last refill was the call's";
}

// No Pump runs here; the reading threads drive the requests themselves. Four threads with 50 reads
// each must get 200 correct results, including those read while another thread fills the cache.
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
    // In the worst case all four threads find the cache empty and each sends its two requests, 4 x
    // 2 = 8. Without a cache it would be 400.
    EXPECT_LE(wire->count("get"), 8u) << "at most one pair of requests per thread before the cache";
}
