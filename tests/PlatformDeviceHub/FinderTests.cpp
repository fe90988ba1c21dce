/*
 * Checks DeviceFinderManager's broadcast and manual searches with fake locators in place of real
 * ones, then the scripted finder and the fake locator themselves. A typical test installs locators
 * with ScopedLocators, makes a manager after them so that it is destroyed first, starts a search
 * with a RecordingObserver and waits for a condition instead of sleeping. It then stops the search
 * and closes the observer in that order, because a callback that arrives after the close is
 * counted as late. The fixtures' counters liveTemplates and liveCommunicators are shared by the
 * tests and show whether the reported objects were deleted.
 */
#include "FinderFixtures.h"

#include "DeviceHub/JavaDeviceTemplate.h"
#include "Testing/ScriptedFinder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>

#include <cstring>
#include <future>
#include <memory>

using namespace FinderTest;
using PlatformTesting::FakeLocator;

namespace {

// Records the starts of the locators and the pacing waits in one order.
struct EventLog {
    // Locator hooks and the pacing wait add events while a search runs, and the test reads them
    // from its own thread. Both sides take this lock, and get() hands out a copy so that the
    // caller can search it without holding the lock.
    std::mutex mutex;
    std::vector<std::string> events;
    void add(const std::string& e) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(e);
    }
    std::vector<std::string> get() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

uint32_t networkOrder(const char* dotted) {
    in_addr address{};
    inet_pton(AF_INET, dotted, &address);
    return address.s_addr;
}

}  // namespace

TEST(DeviceFinderManager, BroadcastPacesTheLocatorsAndReportsDetailsOnlyAfterAFoundAnsweredTrue) {
    FakeLocator a, b;
    ScopedLocators locators(&a, &b);
    EventLog log;
    // The hooks are set before the search starts, so the first start is recorded too. Both write
    // into one log, which makes the order between the two locators visible.
    a.setEventHook([&](const char* e) { log.add(std::string("A ") + e); });
    b.setEventHook([&](const char* e) { log.add(std::string("B ") + e); });
    a.setReports({report(typeA(), L"kept", true), report(typeA(), L"skipped", true), report(typeA(), L"bare", false)});
    b.setReports({report(typeB(), L"other", true)});
    // The reports handed to the locators above hold templates that stay alive, so the count to
    // return to is this one and not zero.
    const int prototypes = liveTemplates;
    {
        DeviceFinderManager finder;
        finder.setPacingWaitForTesting([&](std::chrono::milliseconds ms, const std::function<bool()>& stopped) {
            // Logged before blocking, so this entry may land before or after "A start". It must
            // come before "B start", which is why the checks below compare the wait with B alone.
            log.add("wait " + std::to_string(ms.count()));
            // As a real wait of 470 ms would, it ends after A's search has begun.
            eventually([&] { return a.starts() == 1; });
            // Answers true when the wait ran to its end and false when the search was stopped
            // meanwhile.
            return !stopped();
        });
        // This function supplies the observer's answer to each found device. It refuses "skipped",
        // which must then get no details event.
        RecordingObserver observer([](const std::wstring& name) { return name != L"skipped"; });
        finder.broadcastSearch(4352, &observer, 470, "ignored");
        // Four is A's three reports plus B's single one.
        ASSERT_TRUE(observer.waitUntil([](const RecordingObserver& o) { return o.count("found") == 4; }));
        EXPECT_TRUE(finder.isSearching()) << "a broadcast search has no end of its own";
        finder.stopSearch(true, 0);
        observer.close();
        EXPECT_FALSE(finder.isSearching());

        // The wait begins once A's search has been entered; B starts only after it ended.
        const auto events = log.get();
        // An event that is absent gets the index events.size(), which is past every other one, so
        // a missing "A start" cannot pass as earlier than "B start".
        const auto at = [&](const char* e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
        // Two starts, one wait between the two locators, and two stops make five.
        ASSERT_EQ(events.size(), 5u);
        EXPECT_LT(at("A start"), at("B start"));
        EXPECT_LT(at("wait 470"), at("B start"));
        EXPECT_EQ(std::count(events.begin(), events.end(), "wait 470"), 1);
        // The first three entries can differ in order from run to run, but the stops come last and
        // in the order of the locators, so the tail can be compared exactly.
        EXPECT_EQ(std::vector<std::string>(events.begin() + 3, events.end()),
                  (std::vector<std::string>{"A stop", "B stop"}));
        EXPECT_EQ(a.lastPortFilter(), 4352u);
        EXPECT_EQ(b.lastPortFilter(), 4352u);
        // Each locator reports on its own thread: the order holds per locator.
        std::vector<std::string> fromA, fromB;
        for (const std::string& e : observer.events())
            (e.find("other") == std::string::npos ? fromA : fromB).push_back(e);
        // "skipped" has no details line because the observer refused it. "bare" was accepted but
        // reported without details, and still gets its callback, shown as "none".
        EXPECT_EQ(fromA, (std::vector<std::string>{"found kept", "details kept Offline", "found skipped", "found bare",
                                                   "details bare none"}));
        EXPECT_EQ(fromB, (std::vector<std::string>{"found other", "details other Offline"}));
        EXPECT_EQ(observer.count("finished"), 0) << "broadcast searches send no end";
        EXPECT_EQ(observer.lateCallbacks(), 0);
    }
    EXPECT_EQ(liveTemplates, prototypes) << "every reported template is deleted";
    EXPECT_EQ(liveCommunicators, 0) << "every reported communicator is deleted";
}

TEST(DeviceFinderManager, PacingZeroStartsAllWithoutWaiting) {
    FakeLocator a, b;
    ScopedLocators locators(&a, &b);
    DeviceFinderManager finder;
    // Counts calls of the replaced wait. With two locators a paced search would call it once, as
    // the test above shows, so zero calls means that the pacing of 0 skipped it.
    int waits = 0;
    finder.setPacingWaitForTesting([&](std::chrono::milliseconds, const std::function<bool()>&) {
        ++waits;
        return true;
    });
    RecordingObserver observer;
    finder.broadcastSearch(0, &observer, 0, "");
    // Both starts have to be seen before the stop. Otherwise the search might end before reaching
    // B, and a count of zero waits would prove nothing.
    ASSERT_TRUE(eventually([&] { return a.starts() == 1 && b.starts() == 1; }));
    finder.stopSearch(false, 0);
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(a.lastPortFilter(), 0u);
}

TEST(DeviceFinderManager, NoCallbackAfterStopSearchWhileALocatorReportsFromItsOwnThread) {
    FakeLocator reporter(FakeLocator::Mode::OwnThread);
    ScopedLocators locators(&reporter, nullptr);
    reporter.setReports({report(typeA(), L"busy", true)});
    DeviceFinderManager finder;
    // Even rounds stop after at least one report has arrived. Odd rounds stop straight after the
    // start, possibly before the locator has reported at all. Together they cover both sides of
    // the race between stop and report.
    for (int round = 0; round < 100; ++round) {
        auto observer = std::make_unique<RecordingObserver>();
        finder.broadcastSearch(0, observer.get(), 0, "");
        if (round % 2 == 0) {  // half the rounds stop while reports are arriving
            const auto reported = [](const RecordingObserver& o) { return o.count("found") > 0; };
            ASSERT_TRUE(observer->waitUntil(reported));
        }
        finder.stopSearch(true, 0);
        observer->close();
        EXPECT_EQ(observer->lateCallbacks(), 0) << "round " << round;
        observer.reset();  // a late callback would now touch freed memory
    }
    const int made = reporter.reportsMade();
    // The 50 even rounds each waited for a report, which accounts for 50. Asking for more shows
    // that the locator also reported beyond those.
    EXPECT_GT(made, 50);
    // The locator's thread made its late round after the last stop; it is joined here.
    ScopedLocators none(nullptr, nullptr);
}

TEST(DeviceFinderManager, ASecondBroadcastReturnsWhileTheFirstLocatorsStopBlocks) {
    FakeLocator blocking(FakeLocator::Mode::BlockUntilStop);
    ScopedLocators locators(&blocking, nullptr);
    // From now on a stop of this locator hangs until releaseStop(), which holds the first search
    // in its shutdown for as long as the test needs.
    blocking.setStopBlocks(true);
    DeviceFinderManager finder;
    RecordingObserver first, second;
    finder.broadcastSearch(0, &first, 0, "");
    ASSERT_TRUE(eventually([&] { return blocking.starts() == 1; }));

    // The second call runs on its own thread, so if it did wait for the old stop, the test would
    // see a timeout after 20 seconds and not hang on this line.
    auto call = std::async(std::launch::async, [&] { finder.broadcastSearch(0, &second, 0, ""); });
    const bool returned = call.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    ASSERT_TRUE(eventually([&] { return blocking.stopBlocked(); }));
    EXPECT_TRUE(returned) << "broadcastSearch waited for the old locator's stop";
    // The first stop is still blocked here, so a count of 2 would mean that the locator was
    // started again while its previous search had not ended.
    EXPECT_EQ(blocking.starts(), 1) << "the new search starts the locator only after its stop";
    // Closed before the stop is released: once the second broadcast has returned, the first
    // observer must hear nothing more, even though its locator is still stopping.
    first.close();
    blocking.releaseStop();
    ASSERT_TRUE(eventually([&] { return blocking.starts() == 2; }));
    // Switched off before the last stop, so that stopSearch(true, 0) is not held up in the same
    // way.
    blocking.setStopBlocks(false);
    finder.stopSearch(true, 0);
    EXPECT_EQ(first.lateCallbacks(), 0);
    call.wait();
}

TEST(DeviceFinderManager, ManualSearchAsksEachCandidateTypePerAddress) {
    // A manual search takes the type as a position in the broadcast list. Position 0 stands for
    // every type, as the table shows, so B must sit at a later position to be selectable on its
    // own.
    const int positionB = broadcastPosition(typeB());
    ASSERT_GT(positionB, 0);
    struct Case {
        const char* name;
        const char* first;
        const char* last;
        int typeId;
        // How often each locator is expected to be asked: the number of addresses in the range
        // times one if its type is a candidate, otherwise zero.
        int asksA, asksB;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"one address, every type", "10.0.0.5", "10.0.0.5", 0, 1, 1, {"found at5", "details at5 Offline", "finished"}},
        {"negative id: every type", "10.0.0.4", "10.0.0.5", -1, 2, 2, {"found at5", "details at5 Offline", "finished"}},
        {"the second type", "10.0.0.5", "10.0.0.5", positionB, 0, 1, {"finished"}},
        {"a reversed range", "10.0.0.9", "10.0.0.5", 0, 0, 0, {"finished"}},
        {"no such type", "10.0.0.5", "10.0.0.5", 1000, 0, 0, {"finished"}},
        {"an address that cannot be read", "10.0.0", "10.0.0.5", 0, 0, 0, {"finished"}},
        {"the last address ends the walk", "255.255.255.254", "255.255.255.255", 0, 2, 2, {"finished"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New locators for each case, so the recorded questions start from none.
        FakeLocator freshA, freshB;
        freshA.setReports({report(typeA(), L"at5", true, networkOrder("10.0.0.5"))});
        ScopedLocators scoped(&freshA, &freshB);
        DeviceFinderManager finder;
        RecordingObserver observer;
        finder.manualSearch(c.first, c.last, 4352, c.typeId, L"secret", &observer);
        // A manual search ends by itself, so the test waits for it without a stop. The 20 seconds
        // are a limit and not an expected duration.
        ASSERT_TRUE(finder.waitForSearch(20000));
        EXPECT_FALSE(finder.isSearching());
        EXPECT_EQ(observer.events(), c.events);
        const auto askedA = freshA.validations();
        const auto askedB = freshB.validations();
        EXPECT_EQ(static_cast<int>(askedA.size()), c.asksA);
        EXPECT_EQ(static_cast<int>(askedB.size()), c.asksB);
        for (const auto& asked : askedA) {
            EXPECT_EQ(asked.port, 4352);
            EXPECT_EQ(asked.password, L"secret");
        }
        // True for the first case alone, where the single question must be for 10.0.0.5. The bytes
        // are copied out in memory order, so the check does not depend on the host.
        if (c.asksA == 1) {
            unsigned char bytes[4];
            std::memcpy(bytes, &askedA[0].ipv4NetworkOrder, 4);
            EXPECT_EQ(bytes[0], 10);
            EXPECT_EQ(bytes[1], 0);
            EXPECT_EQ(bytes[2], 0);
            EXPECT_EQ(bytes[3], 5);
        }
    }
    // Here the prototypes belonged to locators that died with each case, so the count must reach
    // zero, unlike in the broadcast test.
    EXPECT_EQ(liveTemplates, 0) << "the reports and their prototypes are gone";
    EXPECT_EQ(liveCommunicators, 0);
}

TEST(DeviceFinderManager, StopSearchMidWalkEndsWithOneSearchFinishedBeforeItReturns) {
    FakeLocator a;
    ScopedLocators locators(&a, nullptr);
    DeviceFinderManager finder;
    // The walk pauses at its third address until the stop has begun.
    a.setReports({report(typeA(), L"third", false, networkOrder("10.0.0.3"))});
    std::atomic<bool> reached{false};
    struct PausingObserver : RecordingObserver {
        // A local class cannot use the enclosing function's variables, so the flag and the manager
        // are handed in as pointers before the search starts.
        std::atomic<bool>* reached = nullptr;
        DeviceFinderManager* finder = nullptr;
        // Records the device, signals the test, then holds the search inside this callback until
        // isSearching() turns false, which happens once stopSearch has begun. The answer false
        // means that no details follow.
        bool deviceFound(DeviceTemplate* t) override {
            RecordingObserver::deviceFound(t);
            *reached = true;
            eventually([this] { return !finder->isSearching(); });
            return false;
        }
    } pausing;
    pausing.reached = &reached;
    pausing.finder = &finder;
    // The range holds 16,777,215 addresses, so the walk is still far from its end when the stop
    // arrives.
    finder.manualSearch("10.0.0.1", "10.255.255.255", 0, 0, L"", &pausing);
    ASSERT_TRUE(eventually([&] { return reached.load(); }));
    finder.stopSearch(true, 0);
    EXPECT_EQ(pausing.events(), (std::vector<std::string>{"found third", "finished"}))
        << "searchFinished came once, before stopSearch returned";
    pausing.close();
    EXPECT_EQ(a.validations().size(), 3u) << "the stop is checked before each address";
    EXPECT_EQ(pausing.lateCallbacks(), 0);
    EXPECT_TRUE(finder.waitForSearch(0));
}

TEST(DeviceFinderManager, TheProcessWideServiceAndItsTestSeam) {
    DeviceFinderManager& global = DeviceFinderManager::getInstance();
    EXPECT_EQ(&global, &DeviceFinderManager::getInstance());
    {
        // While this object lives, it takes the place of the process-wide manager; its destructor
        // puts the former one back, as the check after the block shows.
        PlatformTesting::ScriptedFinder scripted;
        EXPECT_EQ(&DeviceFinderManager::getInstance(), &scripted);
    }
    EXPECT_EQ(&DeviceFinderManager::getInstance(), &global);
    FakeLocator::setPreviousValidationError(DeviceException(L"Wrong password"));
    ASSERT_TRUE(FakeLocator::previousValidationError().has_value());
    EXPECT_EQ(FakeLocator::previousValidationError()->getMessage(), L"Wrong password");
    // The error is static and shared by all fake locators, so it is cleared before another test
    // can meet it.
    FakeLocator::clearPreviousValidationError();
    EXPECT_FALSE(FakeLocator::previousValidationError().has_value());
}

TEST(ScriptedFinder, PlaysItsScriptAndStopsWithoutLateCallbacks) {
    PlatformTesting::ScriptedFinder finder;
    // Builds one scripted step whose details carry the id "id-" plus the name, which is the text
    // the observer later prints for "one".
    auto step = [](const std::wstring& name, std::chrono::milliseconds delay) {
        PlatformTesting::ScriptedFinder::Step s;
        s.delay = delay;
        s.deviceTemplate = std::make_shared<CountingTemplate>(typeA(), name);
        s.details = DeviceTemplateDetails(L"id-" + name, L"00:04:a3:00:00:02", L"M", L"", true);
        return s;
    };
    finder.setScript({step(L"one", std::chrono::milliseconds(0)), step(L"two", std::chrono::milliseconds(0)),
                      step(L"never", std::chrono::hours(1))});
    RecordingObserver observer([](const std::wstring& name) { return name == L"one"; });
    // Called through getInstance() to show that code knowing nothing of the script reaches it too.
    DeviceFinderManager::getInstance().broadcastSearch(0, &observer, 0, "");
    ASSERT_TRUE(observer.waitUntil([](const RecordingObserver& o) { return o.count("found") == 2; }));
    EXPECT_TRUE(finder.isSearching());
    finder.stopSearch(true, 0);  // the hour-long step is cut short
    observer.close();
    // "two" was refused by the observer and so has no details; "never" was still waiting out its
    // hour when the stop came.
    EXPECT_EQ(observer.events(), (std::vector<std::string>{"found one", "details one id-one", "found two"}));
    EXPECT_EQ(finder.broadcastSearches(), 1);

    RecordingObserver manual;
    finder.setManualDelay(std::chrono::milliseconds(0));
    finder.manualSearch("10.0.0.1", "10.0.0.2", 4352, 2, L"pw", &manual);
    EXPECT_TRUE(finder.waitForSearch(20000));
    EXPECT_EQ(manual.events(), std::vector<std::string>{"finished"});
    ASSERT_EQ(finder.manualRequests().size(), 1u);
    EXPECT_EQ(finder.manualRequests()[0].deviceTypeId, 2);
    EXPECT_EQ(finder.manualRequests()[0].password, L"pw");

    RecordingObserver cut;
    // With an hour of delay the search cannot end by itself during the test, so the single
    // "finished" has to come from the stop.
    finder.setManualDelay(std::chrono::hours(1));
    finder.manualSearch("10.0.0.1", "10.0.0.2", 4352, 0, L"", &cut);
    finder.stopSearch(true, 0);
    cut.close();
    EXPECT_EQ(cut.events(), std::vector<std::string>{"finished"}) << "a stopped manual search still ends once";
    // The broadcast observer is checked here, after two further searches, which gives a stray
    // callback from the first search time to show.
    EXPECT_EQ(observer.lateCallbacks() + cut.lateCallbacks(), 0);
}

TEST(FakeLocator, BlockingSearchHandsOutOwnedTemplates) {
    FakeLocator a;
    a.setReports({report(typeA(), L"x", false), report(typeA(), L"y", false)});
    std::list<JavaDeviceTemplate*> found;
    a.detectDevices(found, L"10.0.0.1", 0, 100, L"");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found.front()->getTypeName(), L"FinderA");
    EXPECT_EQ(found.front()->getTemplate().getLocationDes(), L"x");
    // detectDevices fills the list with raw pointers that belong to the caller, so each one is
    // deleted here.
    for (JavaDeviceTemplate* t : found)
        delete t;
}
