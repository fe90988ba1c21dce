/*
 * Tests a device's polling against a fake projector: heartbeats, notifications, lost connections,
 * liveness, a change of communicator, the draw delay and the calls to observers. Many tests give
 * the device a FakeTiming, so that the tick count moves when the test sets it, and wait for turns
 * of the loop before they look at the projector's request counts. Where the exact number of steps
 * matters, the polling thread is stopped and the test calls processMessages() itself. The last
 * tests add counting interfaces to a device to see which calls reach them.
 */
#include "DeviceFixtures.h"
#include "TestSettings.h"

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "Communicator/Communicator.h"
#include "Communicator/DeviceException.h"
#include "DeviceHub/BaseInterface.h"
#include "DeviceHub/ErrorInterface.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>

using Halvane::DeviceFramework2::OmbrinDevice;
using namespace OmbrinTest;

namespace {

const char* const kDeviceLogger = "DeviceManager.Ombrin.OmbrinDevice";

std::size_t countOf(const PlyraTest::LogCapture& log, const std::string& level, const std::string& message) {
    std::size_t count = 0;
    for (const auto& entry : log.entries())
        count += entry.level == level && entry.message == message ? 1 : 0;
    return count;
}

// Returns a copy of the current entries. A device without the error interface gives an empty list
// too, so an empty result alone does not prove that the interface exists.
std::vector<ErrorInterface::Entry> errorsOf(OmbrinDevice& device) {
    auto* errors = dynamic_cast<ErrorInterface*>(device.getInterface(ErrorInterface::interfaceTypeName));
    return errors ? errors->getErrors() : std::vector<ErrorInterface::Entry>{};
}

// ---- heartbeats and the thread ----------------------------------------------------------------

struct HeartbeatCase {
    const char* name;
    Host host;
    std::uint32_t start;
};

TEST(OmbrinDevicePolling, SendsAHeartbeatEverySecondOfTheTickCount) {
    // The second start lies 256 below 2^32, so start + 999 wraps to 743 and start + 1000 to 744.
    // The unsigned difference from the start is still 999 and 1000, whereas comparing the raw
    // values would go wrong.
    const HeartbeatCase cases[] = {{"from zero", kHeartbeat, 0u}, {"across the wrap", kHeartbeatWrap, 0xFFFFFF00u}};
    for (const HeartbeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestProjector projector(c.host);
        FakeTiming timing;
        timing.setTick(c.start);
        auto device = makeDevice(projector, &timing);
        // The loop must have read the starting tick before the test moves it; otherwise it would
        // count its first second from the moved value and the heartbeat would come late.
        ASSERT_TRUE(timing.waitForTurns(1)) << "the loop has noted its start";
        EXPECT_EQ(projector->count("system:getFamily"), 1u) << "the connection test";
        timing.setTick(c.start + 999u);
        // A turn already under way may have read the old tick, so the test waits for several
        // before it concludes that no request was sent.
        ASSERT_TRUE(timing.waitForTurns(3));
        EXPECT_EQ(projector->count("system:getFamily"), 1u) << "999 ms is too early";
        timing.setTick(c.start + 1000u);
        ASSERT_TRUE(eventually([&] { return projector->count("system:getFamily") == 2u; }));
        // The next second counts from the heartbeat at start + 1000, so start + 1999 is again 999
        // ms and one short of due.
        ASSERT_TRUE(timing.waitForTurns(1)) << "the loop has noted the heartbeat";
        timing.setTick(c.start + 1999u);
        ASSERT_TRUE(timing.waitForTurns(3));
        EXPECT_EQ(projector->count("system:getFamily"), 2u);
        timing.setTick(c.start + 2000u);
        ASSERT_TRUE(eventually([&] { return projector->count("system:getFamily") == 3u; }));
        const std::vector<std::string> texts = projector.requestsOf("system:getFamily");
        // Entry 0 is the request of the connection test, so entry 1 is the first heartbeat. Its id
        // is taken from the message itself, as it depends on what was sent before; the rest is
        // compared as text, including key order and the closing newline.
        const int id = json(texts[1])["id"].asInt();
        EXPECT_EQ(texts[1], "{\"id\":" + std::to_string(id) +
                                ",\"jsonrpc\":\"2.0\",\"method\":\"system:getFamily\",\"params\":null}\n");
    }
}

TEST(OmbrinDevicePolling, RunsOnANamedThreadOneStepBelowNormal) {
    TestProjector projector(kThreadName);
    // getpriority may rightly return -1 as a nice value, so errno is what tells a failure and has
    // to be cleared first.
    errno = 0;
    const int ownNice = ::getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    EXPECT_EQ(pollingThreadCount(), 0);
    FakeTiming timing;
    auto device = makeDevice(projector, &timing);
    ASSERT_TRUE(timing.waitForTurns(1));
    EXPECT_TRUE(device->isRunning());
    EXPECT_EQ(pollingThreadCount(), 1);
    // A test run at nice 0 expects 1, and one at 19 expects 19, because Linux goes no higher. The
    // thread name is 15 characters long, the most that Linux keeps.
    EXPECT_EQ(niceOfThreadNamed("Poll Device: Q6"), std::min(ownNice + 1, 19));
    device.reset();
    // Checked straight after the reset without waiting, so the destructor has to end the thread
    // before it returns.
    EXPECT_EQ(pollingThreadCount(), 0);
}

// ---- notifications and failures inside the loop ------------------------------------------------

class NotificationWait {
public:
    // Called on the delivering thread while the test waits. Both lists grow under one lock, so
    // once waitFor(n) has returned true, threads() holds at least n entries.
    void add(const Jaydev::DeviceMessage& message) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_methods.push_back(message.getMethod());
        m_threads.push_back(std::this_thread::get_id());
        m_arrived.notify_all();
    }
    bool waitFor(std::size_t count) {
        // Counts everything since construction, so messages that came before the call satisfy it
        // at once. False means that 10 seconds passed without enough of them.
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, std::chrono::seconds(10), [&] { return m_methods.size() >= count; });
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<std::string> m_methods;
    std::vector<std::thread::id> m_threads;
};

TEST(OmbrinDevicePolling, HandsOnWhatTheProjectorSendsByItself) {
    TestProjector projector(kNotification);
    FakeTiming timing;
    auto device = makeDevice(projector, &timing);
    NotificationWait arrived;
    const auto handle =
        device->getInterpreter()->addCallback("statusNotify", [&](Jaydev::DeviceMessage m) { arrived.add(m); });
    // The fake tick is not moved in this test, so no heartbeat falls due and the number of
    // requests can be compared exactly.
    const std::size_t sent = projector->requests().size();
    projector->notify("statusNotify", json(R"({"PWR":1})"));
    ASSERT_TRUE(arrived.waitFor(1));
    EXPECT_NE(arrived.threads()[0], std::this_thread::get_id()) << "the polling thread delivers it";
    EXPECT_EQ(projector->requests().size(), sent) << "nothing was asked for it";
    // The callback refers to the local recorder, which is destroyed before the device, so it is
    // removed while both still exist.
    device->getInterpreter()->removeCallback(handle);
}

TEST(OmbrinDevicePolling, ReportsOtherFailuresAndGoesOn) {
    TestProjector projector(kLoopGoesOn);
    FakeTiming timing;
    auto device = makeDevice(projector, &timing);
    NotificationWait arrived;
    const auto handle =
        device->getInterpreter()->addCallback("statusNotify", [&](Jaydev::DeviceMessage m) { arrived.add(m); });
    ASSERT_TRUE(timing.waitForTurns(1));
    PlyraTest::LogCapture log("Common.RunCatch");
    // Makes the loop's own reading of the tick count throw, which is a failure that has nothing to
    // do with the connection. The turns and the notification that follow show that the thread
    // outlived it.
    timing.throwAtNextTick();
    ASSERT_TRUE(eventually([&] { return log.contains("Caught exception: the tick count failed"); }));
    ASSERT_TRUE(timing.waitForTurns(5)) << "the loop goes on";
    projector->notify("statusNotify", json(R"({"PWR":0})"));
    ASSERT_TRUE(arrived.waitFor(1));
    EXPECT_TRUE(device->isRunning());
    device->getInterpreter()->removeCallback(handle);
}

// Counts the changes of a device's errors: those that leave an error and those that leave none.
class ErrorCounter : public ErrorObserver {
public:
    void errorsChanged(ErrorInterface& errors) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The conditional yields one of the two counters itself, so exactly one goes up per call.
        // A change that removes one of two errors still counts as raised, because an error is
        // left.
        ++(errors.getErrors().empty() ? m_cleared : m_raised);
    }
    int raised() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_raised;
    }
    int cleared() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_cleared;
    }

private:
    mutable std::mutex m_mutex;
    int m_raised = 0;
    int m_cleared = 0;
};

TEST(OmbrinDevicePolling, ReportsALostConnectionOnceAndEveryFailedStep) {
    TestProjector projector(kDisconnect);
    FakeTiming timing;
    auto device = makeDevice(projector, &timing);
    // The test makes the steps itself.
    device->stopPolling();
    EXPECT_FALSE(device->isRunning());
    EXPECT_EQ(pollingThreadCount(), 0);
    auto* errors = dynamic_cast<ErrorInterface*>(device->getInterface(ErrorInterface::interfaceTypeName));
    ASSERT_NE(errors, nullptr);
    ErrorCounter counter;
    errors->registerObserver(&counter);
    PlyraTest::LogCapture log(kDeviceLogger);
    projector->kill();
    // Every pass makes one step on the dead connection and must add one raised change. Before the
    // second and third pass the error is cleared, which adds to the cleared count instead.
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        // Cleared in between, so that every report of the step is a change the observer hears.
        if (step > 0)
            errors->clearErrorNotify(L"OmbrinDevice", L"Property");
        device->processMessages();
        EXPECT_EQ(counter.raised(), step + 1);
        const auto entries = errors->getErrors();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].source, L"OmbrinDevice");
        EXPECT_EQ(entries[0].property, L"Property");
        EXPECT_FALSE(entries[0].message.empty());
    }
    // Three failed steps reported an error each, yet the warning appears once: it marks the loss
    // of the connection, not the failed step.
    EXPECT_EQ(countOf(log, "WARN", "Disconnected from projector"), 1u);
    // The two clears made by the loop are already counted here, so the later check sees just the
    // one that the device makes.
    const int clearedByTheTest = counter.cleared();
    projector->restart();
    // Reconnecting may take more than one step, so steps are repeated until the error is gone.
    ASSERT_TRUE(eventually([&] {
        device->processMessages();
        return errors->getErrors().empty();
    }));
    // A further step on the restored connection must change nothing: the cleared count stays one
    // above the base, and no second reconnect or disconnect warning is logged.
    device->processMessages();
    EXPECT_EQ(counter.cleared(), clearedByTheTest + 1);
    EXPECT_EQ(countOf(log, "WARN", "Reconnecting to projector"), 1u);
    EXPECT_EQ(countOf(log, "WARN", "Disconnected from projector"), 1u);
    errors->deregisterObserver(&counter);
}

TEST(OmbrinDevicePolling, MakesNoStepWhileTrafficIsOff) {
    TestProjector projector(kTrafficOff);
    auto device = makeDevice(projector);
    device->stopPolling();
    // With traffic off, the step must not touch the dead connection, so no error appears. After
    // startObserving() the same call reports one, which shows that the silence came from the
    // switch.
    device->stopObserving();
    projector->kill();
    device->processMessages();
    EXPECT_TRUE(errorsOf(*device).empty());
    device->startObserving();
    device->processMessages();
    EXPECT_EQ(errorsOf(*device).size(), 1u);
}

// ---- liveness ---------------------------------------------------------------------------------

TEST(OmbrinDeviceLiveness, AsksThePowerStateUpToTheAttempts) {
    TestProjector projector(kIsAlive);
    auto device = makeDevice(projector, nullptr, L"Q6M", L"saved");
    PlyraTest::LogCapture log(kDeviceLogger);
    // Creating the device may already have asked for the power state, so the checks count from
    // here.
    const std::size_t before = projector->count("get", "PWR");

    // With no attempts allowed, nothing is sent, the answer is false with a value of -1, and the
    // device counts as not communicatable.
    EXPECT_FALSE(device->isAlive(0));
    EXPECT_EQ(projector->count("get", "PWR"), before);
    EXPECT_EQ(countOf(log, "INFO", "isAlive() = false, PWR value = -1"), 1u);
    EXPECT_EQ(countOf(log, "TRACE", "isAlive() with retries = 0"), 1u);
    EXPECT_FALSE(device->isCommunicatable());

    using Answer = PlyraTest::FakeJsonRpcProjector::Answer;
    // Two errors and then a valid 1 use up exactly the three attempts, so the call succeeds on the
    // last one.
    projector->setAnswers(
        "get", "PWR", {Answer::withError(1, "busy"), Answer::withError(1, "busy"), Answer::withResult(Json::Value(1))});
    EXPECT_TRUE(device->isAlive(3));
    EXPECT_EQ(projector->count("get", "PWR"), before + 3);
    EXPECT_EQ(countOf(log, "INFO", "isAlive() = true, PWR value = 1"), 1u);
    EXPECT_TRUE(device->isCommunicatable());

    struct Refused {
        const char* name;
        Json::Value value;
    };
    // Values that resemble 1 or true without being JSON integers. Such an answer is treated like a
    // failed attempt and asked again, so isAlive(2) sends two requests and still returns false.
    const Refused refused[] = {{"text", Json::Value("1")}, {"fraction", Json::Value(1.5)}, {"flag", Json::Value(true)}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        projector->setResult("get", "PWR", r.value);
        const std::size_t asked = projector->count("get", "PWR");
        EXPECT_FALSE(device->isAlive(2));
        EXPECT_EQ(projector->count("get", "PWR"), asked + 2);
        EXPECT_FALSE(device->isCommunicatable());
    }
    const std::vector<std::string> texts = projector.requestsOf("get");
    EXPECT_EQ(json(texts.back())["params"], json(R"(["PWR"])"));
}

// ---- communicator and the draw delay ----------------------------------------------------------

TEST(OmbrinDevicePolling, SetCommunicatorJoinsTheOldThreadBeforeTheNewStarts) {
    TestProjector first(kSetCommunicatorFirst);
    TestProjector second(kSetCommunicatorSecond);
    FakeTiming timing;
    auto device = makeDevice(first, &timing);
    ASSERT_TRUE(timing.waitForTurns(3));
    device->setCommunicator(second.communicator());
    ASSERT_TRUE(timing.waitForTurns(3));
    const std::vector<long> threads = timing.turnThreads();
    ASSERT_EQ(threads.size(), 2u) << "the old thread made no turn after the new one began";
    EXPECT_NE(threads[0], threads[1]);
    EXPECT_EQ(pollingThreadCount(), 1);
    EXPECT_EQ(device->getCommunicator()->getLocationDes(), hostAddressW(kSetCommunicatorSecond) + L":3003");
    // The new link is used from now on.
    timing.setTick(1000);
    ASSERT_TRUE(eventually([&] { return second->count("system:getFamily") == 1u; }));
    // The first projector stays at the single request from its connection test, although the tick
    // has reached 1000: the heartbeat went to the second one.
    EXPECT_EQ(first->count("system:getFamily"), 1u);
}

TEST(OmbrinDevicePolling, SetCommunicatorStartsAThreadWhenNoneRuns) {
    TestProjector projector(kSetCommunicatorStopped);
    FakeTiming timing;
    auto device = makeDevice(projector, &timing);
    device->stopPolling();
    device->stopPolling();  // safe twice
    EXPECT_FALSE(device->isRunning());
    EXPECT_EQ(pollingThreadCount(), 0);
    device->setCommunicator(projector.communicator());
    EXPECT_TRUE(device->isRunning());
    ASSERT_TRUE(timing.waitForTurns(2));
    EXPECT_EQ(pollingThreadCount(), 1);
}

struct DelayCase {
    const char* name;
    // With -1 the test creates no settings object, and the device's own default of 34 ms has to
    // apply; 0 is a real setting that means no delay.
    int setting;  // -1: no provider
    // Lets the fake sleep return before its time is up, so the device has to look at the clock and
    // sleep again for the rest.
    bool wakeEarly;
    long expectedMs;
};

TEST(OmbrinDeviceSyncDelay, SleepsTheSettingsMillisecondsOnTheSteadyClock) {
    const DelayCase cases[] = {
        {"default", -1, false, 34},
        {"default, woken early", -1, true, 34},
        {"zero", 0, false, 0},
        {"five", 5, false, 5},
    };
    TestProjector projector(kSyncDelay);
    FakeTiming timing;
    auto device = makeDevice(projector, &timing);
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass, so a setting from one case does not carry over to the next.
        std::unique_ptr<TestSettings> settings;
        if (c.setting >= 0) {
            settings = std::make_unique<TestSettings>();
            settings->set("drawSyncDelayMs", c.setting);
        }
        timing.wakeEarly(c.wakeEarly);
        // Start and end are read from the fake clock, so the measured delay does not depend on how
        // busy the machine is.
        const auto start = timing.now();
        const std::size_t sleptBefore = timing.sleeps().size();
        device->imposeSyncDelayNow();
        const auto slept = timing.now() - start;
        const std::size_t sleeps = timing.sleeps().size() - sleptBefore;
        // A delay of zero must skip the sleep call altogether, not sleep for no time.
        if (c.expectedMs == 0) {
            EXPECT_EQ(sleeps, 0u);
        } else {
            EXPECT_GE(slept, std::chrono::milliseconds(c.expectedMs));
            // The window is one millisecond wide: for 34 the total must be at least 34 and below
            // 35, so sleeping the full delay again after an early wake-up would fail.
            EXPECT_LT(slept, std::chrono::milliseconds(c.expectedMs + 1));
            // Checks both directions at once: more than one sleep when woken early, and a single
            // one otherwise.
            EXPECT_EQ(sleeps > 1, c.wakeEarly) << sleeps;
        }
    }
}

}  // namespace

namespace {

// An interface that counts how often its observers were told.
class CountingInterface : public BaseInterface {
public:
    explicit CountingInterface(Device* device) : BaseInterface(device) {}
    const std::wstring& getInterfaceType() const override {
        // The function returns a reference, so the name has to outlive the call.
        static const std::wstring name = L"CountingInterface";
        return name;
    }
    void updateObservers() override { ++updates; }
    // Atomic because the device's polling thread runs beside the test that reads it.
    std::atomic<int> updates{0};
};

// Adds no behaviour of its own; it serves to give an interface a registered observer.
class QuietObserver : public Observer {};

// Sorts after every interface of the family in the device's table.
class LastCountingInterface : public CountingInterface {
public:
    using CountingInterface::CountingInterface;
    const std::wstring& getInterfaceType() const override {
        // The device orders its interfaces by this name, and Z comes after the S of
        // StatusInterface, so this one is reached after the one that fails.
        static const std::wstring name = L"ZzCountingInterface";
        return name;
    }
};

TEST(OmbrinDeviceObservers, HearOfWaitingDataAndOfEveryMessage) {
    // Interfaces that only count: the family's own answer updateObservers with listener
    // messages, or (the status interface) with NotImplementedException.
    RecordingCreators creators;
    TestProjector projector(kDataWaiting);
    auto device = makeDevice(projector);
    auto* counting = new CountingInterface(device.get());
    device->addInterface(counting);
    device->setDataWaiting(counting);
    EXPECT_EQ(counting->updates, 0) << "no observer, nothing to tell";
    QuietObserver observer;
    counting->registerObserver(&observer);
    device->setDataWaiting(counting);
    EXPECT_EQ(counting->updates, 1);
    // A null interface is accepted and ignored: the count is still 1 afterwards, and emitMessage()
    // alone brings it to 2.
    device->setDataWaiting(nullptr);
    device->emitMessage(nullptr);
    EXPECT_EQ(counting->updates, 2);
    // The observer is a local declared after the device and so is destroyed first; it must be
    // taken off the interface before that.
    counting->deregisterObserver(&observer);
}

TEST(OmbrinDeviceObservers, EveryInterfaceHearsOfAMessageAlsoAfterOneThatFails) {
    // The family's own interfaces: the status interface answers updateObservers with
    // NotImplementedException, which must neither leave the call nor keep later ones quiet.
    TestProjector projector(kObserversAfterAFailure);
    auto device = makeDevice(projector);
    ASSERT_NE(device->getInterface(L"StatusInterface"), nullptr);
    // Confirms the precondition: if the status interface did not throw, the rest would prove
    // nothing about going on after a failure.
    ASSERT_ANY_THROW(device->getInterface(L"StatusInterface")->updateObservers());
    auto* last = new LastCountingInterface(device.get());
    device->addInterface(last);
    EXPECT_NO_THROW(device->emitMessage(nullptr));
    // No observer is registered on this interface, yet it is called: emitMessage() does not depend
    // on one, whereas setDataWaiting() passes over an interface that has none.
    EXPECT_EQ(last->updates, 1);
}

}  // namespace
