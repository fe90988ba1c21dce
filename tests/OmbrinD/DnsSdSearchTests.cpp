/*
 * Runs the network search from end to end: a scripted DNS-SD daemon announces services, the
 * locator's search thread browses, resolves and asks for addresses, and each accepted device goes
 * to a recording observer. A test waits on the observer for a number of reports and then stops the
 * search, which joins the thread, so that counts and handles are final when they are checked.
 * Waits of the search run on a virtual clock whose polls and pauses are asserted too. The locators
 * are shared singletons, so a running search or an exclusion set would carry over into the next
 * test unless it is put back.
 */
#include "DeviceManager/Ombrin/device/OmbrinDeviceType.h"
#include "DeviceManager/Ombrin/locator/DaventaDeviceFinder.h"
#include "DeviceManager/Ombrin/locator/OmbrinDeviceFinder.h"

#include "LocatorTestSupport.h"
#include "LogCapture.h"
#include "TestSettings.h"
#include "Testing/ScriptedDnsSd.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

using OmbrinTest::RecordingObserver;
using OmbrinTest::Seen;
using PlatformTesting::ScriptedDnsSd;

namespace {

// An empty host is derived from the name, so "q6m" is announced as "q6m.local.". The address is
// the same for every service; reports are told apart by the id taken from the host, and locations
// differ by port alone.
ScriptedDnsSd::Service service(const std::string& name, std::vector<std::string> txt, std::uint16_t port = 3003,
                               const std::string& host = std::string()) {
    ScriptedDnsSd::Service s;
    s.name = name;
    s.host = host.empty() ? name + ".local." : host;
    s.port = port;
    s.txt = std::move(txt);
    s.address = {10, 0, 0, 5};
    return s;
}

// Keeps the order of the reports, so a comparison with an expected list also checks the order in
// which devices were found.
std::vector<std::wstring> ids(const std::vector<Seen>& seen) {
    std::vector<std::wstring> result;
    for (const Seen& s : seen)
        result.push_back(s.details.getId());
    return result;
}

// Searches of the family's locator against a scripted DNS-SD daemon, on a virtual clock.
class DnsSdSearch : public ::testing::Test {
protected:
    // Runs while the fixture's members still exist, also after an ASSERT has left the test body
    // early. The stop has to come here because the search thread uses the daemon, the clock and
    // the observer, which are destroyed right afterwards.
    void TearDown() override {
        locator->stopBroadcastObserverSearch();
        // The set belongs to the singleton and not to the fixture: without this, a family excluded
        // in one test would be missing from the searches of the next.
        locator->setExcludedFamilyIds({});
    }
    // A port filter of 0 lets every port through; any other value keeps only services announced on
    // that port.
    void search(unsigned portFilter = 0) { locator->broadcastObserverSearch(&observer, portFilter); }

    ScriptedDnsSd dnsSd;
    OmbrinTest::VirtualSearchClock clock;
    RecordingObserver observer;
    OmbrinDeviceFinder* locator = OmbrinDeviceFinder::getInstance();
};

}  // namespace

// Four services give three reports. Family 58 gets the Ombrin type and 67 the Daventas type, while
// a record without a family entry reads as family 0 and is refused.
TEST_F(DnsSdSearch, TheFamilyIdChoosesTheTemplate) {
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinDeviceFinder");
    // "last" stands behind the refused service, so its report shows that a refusal does not end
    // the search.
    dnsSd.announce({service("q6m", {"family=58"}), service("velkor", {"family=67"}), service("nofamily", {"mac=x"}),
                    service("last", {"family=64"})});
    search();
    ASSERT_TRUE(observer.waitFor(3));
    locator->stopBroadcastObserverSearch();
    const auto seen = observer.seen();
    ASSERT_EQ(ids(seen), (std::vector<std::wstring>{L"q6m", L"velkor", L"last"}));
    EXPECT_EQ(seen[0].modelId, 58);
    EXPECT_EQ(seen[0].type, &getOmbrinDeviceType());
    EXPECT_FALSE(seen[0].daventas);
    EXPECT_TRUE(seen[0].detailed);
    EXPECT_FALSE(seen[0].identityPending);
    EXPECT_EQ(seen[0].location, L"10.0.0.5:3003");
    EXPECT_EQ(seen[1].modelId, 67);
    EXPECT_EQ(seen[1].type, &getDaventasDeviceType());
    EXPECT_TRUE(seen[1].daventas);
    EXPECT_EQ(seen[2].modelId, 64);

    std::vector<std::string> warnings, errors;
    for (const auto& e : log.entries()) {
        if (e.level == "WARN")
            warnings.push_back(e.message);
        if (e.level == "ERROR")
            errors.push_back(e.message);
    }
    // The whole lists are compared, so a second warning for one of the accepted services would
    // fail the test as well.
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "Detected invalid family id '0' for host: 'nofamily.local.' at address: 10.0.0.5:3003"});
    EXPECT_EQ(errors, std::vector<std::string>{"Failed to create detailed ombrin device template for 10.0.0.5:3003"});
}

// With the setting on, family 0 (no entry at all) and the unsupported 9 are both reported, and the
// family id still ends up as the model id.
TEST_F(DnsSdSearch, AnyFamilyIdIsTakenWithTheDeveloperSetting) {
    OmbrinTest::TestSettings settings;
    // Set before the search starts, so that the first resolved service is already judged by it.
    settings.set("ombrinAcceptAnyFamilyId", 1);
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinDeviceFinder");
    dnsSd.announce({service("nofamily", {}), service("odd", {"family=9"})});
    search();
    ASSERT_TRUE(observer.waitFor(2));
    const auto seen = observer.seen();
    EXPECT_EQ(seen[0].modelId, 0);
    EXPECT_EQ(seen[0].type, &getOmbrinDeviceType());
    EXPECT_TRUE(seen[0].detailed);
    EXPECT_EQ(seen[1].modelId, 9);
    EXPECT_TRUE(
        log.contains("Developer flag enabled for accepting unsupported family id '9' for host: 'odd.local.' at "
                     "address: 10.0.0.5:3003"));
}

// "excluded" falls to the family set and "otherport" to the port filter, since 3004 is not 3003.
// Neither may leave a warning, unlike a service whose family id is invalid.
TEST_F(DnsSdSearch, ExcludedFamiliesAndOtherPortsAreDroppedSilently) {
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinDeviceFinder");
    // The exclusion set is the family locator's, also for a search of the OEM variant's locator.
    setOmbrinDeviceExcludedFamilyIds(locator, {static_cast<DeviceTemplate::ModelID>(58)});
    EXPECT_EQ(locator->excludedFamilyIds().size(), 1u);
    // The two services that pass are announced last, so once both are reported the dropped ones
    // have had their turn.
    dnsSd.announce({service("excluded", {"family=58"}), service("otherport", {"family=64"}, 3004),
                    service("kept", {"family=67"}), service("kept2", {"family=64"})});
    search(3003);
    ASSERT_TRUE(observer.waitFor(2));
    locator->stopBroadcastObserverSearch();
    EXPECT_EQ(ids(observer.seen()), (std::vector<std::wstring>{L"kept", L"kept2"}));
    for (const auto& e : log.entries())
        EXPECT_NE(e.level, "WARN") << e.message;

    DaventaDeviceFinder* oem = DaventaDeviceFinder::getInstance();
    RecordingObserver oemObserver;
    setOmbrinDeviceExcludedFamilyIds(oem, {static_cast<DeviceTemplate::ModelID>(67)});
    // This search reports "kept" although its family 67 was just given to the OEM locator, and
    // leaves out "excluded" because 58 is still in the family locator's set. Port filter 0 now
    // lets "otherport" on 3004 through, which makes three reports.
    oem->broadcastObserverSearch(&oemObserver, 0);
    ASSERT_TRUE(oemObserver.waitFor(3));
    oem->stopBroadcastObserverSearch();
    EXPECT_EQ(ids(oemObserver.seen()), (std::vector<std::wstring>{L"otherport", L"kept", L"kept2"}));
    // TearDown clears the family locator's set but not this one.
    setOmbrinDeviceExcludedFamilyIds(oem, {});
}

// The id is the host without its ".local" or ".local." ending: "a.b.local." becomes "a.b", keeping
// the inner dot, and "plain-host" stays whole. Keys are matched without regard to case, as
// "VERSION=3" shows.
TEST_F(DnsSdSearch, TheTxtRecordGivesIdMacAndDescription) {
    dnsSd.announce({service("one", {"family=58", "mac=00:11:22:33:44:55", "version=2.1", "hres=3840", "vres=2160"},
                            3003, "proj4.local."),
                    service("two", {"family=58"}, 3003, "plain-host"), service("three", {}, 3003, "x.local"),
                    service("four", {"family=58", "model=Q6M-W", "VERSION=3"}, 3003, "a.b.local.")});
    // "three" has no family: the setting lets it through, to show its empty TXT record.
    OmbrinTest::TestSettings settings;
    settings.set("ombrinAcceptAnyFamilyId", 1);
    search();
    ASSERT_TRUE(observer.waitFor(4));
    const auto seen = observer.seen();
    struct Expected {
        const wchar_t *id, *mac, *model, *description;
    };
    // The description joins mac, version and resolution with " / " and the two sizes with "x".
    // Missing values leave their place empty, so a record holding just a family gives " /  / x",
    // while an empty record gives the fixed word "DESCRIPTION". The model is reported apart and
    // does not enter the description.
    const Expected expected[] = {
        {L"proj4", L"00:11:22:33:44:55", L"", L"00:11:22:33:44:55 / 2.1 / 3840x2160"},
        {L"plain-host", L"", L"", L" /  / x"},
        {L"x", L"", L"", L"DESCRIPTION"},  // "x.local" is longer than 5 characters: cut
        {L"a.b", L"", L"Q6M-W", L" / 3 / x"},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].details.getId(), expected[i].id);
        EXPECT_EQ(seen[i].details.getMac(), expected[i].mac);
        EXPECT_EQ(seen[i].details.getModel(), expected[i].model);
        EXPECT_EQ(seen[i].details.getDescription(), expected[i].description);
        EXPECT_TRUE(seen[i].details.getPower());
    }
}

// Calls the TXT parser directly, without a search. Digits are read up to the first other
// character, so "58x" gives 58; a key without a value or without "=" gives 0; a minus sign is
// kept; and a number too large for an int stops at 2147483647.
TEST_F(DnsSdSearch, TxtValuesAreReadWithinTheirLength) {
    struct Case {
        std::vector<std::string> txt;
        int family;
    };
    // Each record is handed over in a buffer of exactly its size: a read past a value's length
    // would take the next entry's length byte or run off the buffer (which the address
    // sanitizer reports).
    const Case cases[] = {
        {{"family=58", "mac=aa"}, 58},
        {{"family=5"}, 5},
        {{"family=58x"}, 58},
        {{"family="}, 0},
        {{"family"}, 0},
        {{"FAMILY=67"}, 67},
        {{"x=1", "family=-3"}, -3},
        {{"family=99999999999"}, 2147483647},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> record = ScriptedDnsSd::txtRecord(c.txt);
        // Copying by range gives the new vector storage of the record's size, without spare
        // capacity left over from building the record, so that a read past the end is noticed.
        const std::vector<unsigned char> exact(record.begin(), record.end());
        EXPECT_EQ(OmbrinDeviceFinder::getFamilyFromTxtRecord(static_cast<std::uint16_t>(exact.size()), exact.data()),
                  c.family)
            << c.txt[0];
    }
    // A length of 0 goes with a null pointer here, so the parser has to look at the length before
    // it reads a byte.
    EXPECT_EQ(OmbrinDeviceFinder::getFamilyFromTxtRecord(0, nullptr), 0);
    // A record whose last length byte claims more than there is.
    const unsigned char truncated[] = {9, 'f', 'a', 'm', 'i', 'l', 'y', '=', '5'};
    EXPECT_EQ(OmbrinDeviceFinder::getFamilyFromTxtRecord(sizeof truncated - 1, truncated), 0);
}

// With 200 services there are more resolves waiting than one poll may take, so the limit of 64
// sockets is really reached.
TEST_F(DnsSdSearch, TheLoopWaitsAtMostOneSecondOnAtMost64SocketsAbove1024) {
    std::vector<ScriptedDnsSd::Service> services;
    for (int i = 0; i < 200; ++i)
        services.push_back(service("p" + std::to_string(i), {"family=58"}));
    dnsSd.announce(services);
    search();
    ASSERT_TRUE(observer.waitFor(200));
    locator->stopBroadcastObserverSearch();
    EXPECT_GE(dnsSd.lowestDescriptorSeen(), ScriptedDnsSd::kLowestDescriptor) << "beyond the reach of select";
    std::size_t widest = 0;
    for (const auto& poll : clock.polls()) {
        // A poll on a single descriptor is the wait for an address, 70 ms at the first attempt and
        // 170 ms at the second. The loop's own polls carry the wake descriptor as well and so have
        // more than one.
        if (poll.descriptors == 1) {
            EXPECT_TRUE(poll.timeoutMs == 70 || poll.timeoutMs == 170) << poll.timeoutMs;
        } else {
            EXPECT_EQ(poll.timeoutMs, 1000);
            widest = std::max(widest, poll.descriptors - 1);  // the locator's own wake descriptor aside
        }
    }
    EXPECT_EQ(widest, 64u);
    const auto pauses = clock.pausesMs();
    ASSERT_FALSE(pauses.empty());
    EXPECT_EQ(pauses[0], 10);
    // 200 services with one pause after the resolve and one after the release make 400.
    EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 1), 400) << "1 ms after each resolve and each release";
    EXPECT_EQ(dnsSd.openHandles(), 0) << "every handle is released";
    EXPECT_EQ(dnsSd.resolves(), 200);
}

TEST_F(DnsSdSearch, AnAddressThatDoesNotComeIsWaitedForTwiceThenWarned) {
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinDeviceFinder");
    auto silent = service("silent", {"family=58"});
    // The resolve still answers; just the address query stays without a reply.
    silent.answersAddress = false;
    dnsSd.announce({silent, service("next", {"family=58"})});
    search();
    ASSERT_TRUE(observer.waitFor(1));
    locator->stopBroadcastObserverSearch();
    EXPECT_EQ(ids(observer.seen()), std::vector<std::wstring>{L"next"});
    std::vector<int> addressWaits;
    for (const auto& poll : clock.polls())
        if (poll.descriptors == 1)
            addressWaits.push_back(poll.timeoutMs);
    // 70 and 170 are the two attempts for "silent". The last 70 belongs to "next", whose count of
    // attempts starts afresh and whose address comes at once.
    EXPECT_EQ(addressWaits, (std::vector<int>{70, 170, 70}));
    EXPECT_TRUE(log.contains("Failed to connect to the socket after 2 attempts within the specified timeout"));
}

// One reading of a resolve or an address query may only move the library's own exchange on:
// the handle is read again until its reply has run, and given up after 16 readings.
TEST_F(DnsSdSearch, ResolvesAndAddressQueriesAreReadUntilTheirReplyCame) {
    auto slow = service("slow", {"family=58"});
    // Three readings bring nothing and the fourth brings the reply, well within the 16 that are
    // allowed.
    slow.idleReadings = 3;
    auto stubborn = service("stubborn", {"family=58"});
    // 40 idle readings are more than the limit of 16, so this resolve is given up before its reply
    // would come.
    stubborn.idleReadings = 40;
    dnsSd.announce({stubborn, slow});
    search();
    ASSERT_TRUE(observer.waitFor(1));
    // Giving up a resolve is not reported to the observer, so the test watches the number of open
    // handles instead, in real time and for at least ten seconds before it goes on regardless.
    for (int i = 0; i < 10000 && dnsSd.openHandles() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(dnsSd.openHandles(), 1) << "only the browse is left: the stubborn resolve was given up";
    locator->stopBroadcastObserverSearch();
    EXPECT_EQ(ids(observer.seen()), std::vector<std::wstring>{L"slow"});
    // The stubborn service never got as far as an address query, so the one query is that of
    // "slow".
    EXPECT_EQ(dnsSd.queries(), 1);
    std::vector<int> addressWaits;
    for (const auto& poll : clock.polls())
        if (poll.descriptors == 1)
            addressWaits.push_back(poll.timeoutMs);
    // An idle reading is not a timeout: the wait stays at 70 ms and does not move on to the 170 ms
    // of a second attempt.
    EXPECT_EQ(addressWaits, (std::vector<int>{70, 70, 70, 70})) << "three idle readings, then the address";
}

TEST_F(DnsSdSearch, ABrowseThatCannotStartEndsTheSearchQuietly) {
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinDeviceFinder");
    dnsSd.setBrowseError(Halvane::DnsSd::kDNSServiceErr_ServiceNotRunning);
    // This service would be found if the browse had started, so an observer without reports means
    // something.
    dnsSd.announce({service("q6m", {"family=58"})});
    search();
    // Joins the search thread before the checks, so that no report or log line can still follow.
    locator->stopBroadcastObserverSearch();
    EXPECT_EQ(observer.count(), 0u);
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(dnsSd.openHandles(), 0);
    locator->stopBroadcastObserverSearch();  // nothing runs: returns at once
}

// 1100 services in one batch: the table holds 1024 resolves, the rest are dropped with one
// warning; announced in two batches, the entries of the first are reused and all are found.
TEST_F(DnsSdSearch, ElevenHundredAnnouncementsStayWithinTheResolveTable) {
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinDeviceFinder");
    std::vector<ScriptedDnsSd::Service> services;
    for (int i = 0; i < 1100; ++i)
        services.push_back(service("p" + std::to_string(i), {"family=58"}));
    dnsSd.announce(services);
    search();
    // The first 1024 reports are the ones to wait for; the other 76 services never get an entry,
    // so waiting for 1100 would run into the time limit.
    ASSERT_TRUE(observer.waitFor(1024, std::chrono::seconds(60)));
    locator->stopBroadcastObserverSearch();
    EXPECT_EQ(observer.count(), 1024u);
    EXPECT_EQ(dnsSd.resolves(), 1024);
    EXPECT_LE(dnsSd.mostOpenHandles(), 1 + 1024 + 1);  // the browse, the table, one address query
    EXPECT_EQ(dnsSd.openHandles(), 0);
    int tableWarnings = 0;
    // Counts the matching lines: the 76 dropped services have to share one warning instead of
    // logging one each.
    for (const auto& e : log.entries())
        tableWarnings += e.level == "WARN" && e.message.find("Too many DNS-SD services") != std::string::npos;
    EXPECT_EQ(tableWarnings, 1);
}

// The first batch fills 1000 of the 1024 entries, which leaves 24 unused. At least 76 of the
// second batch therefore need an entry that an earlier resolve has given back.
TEST(DnsSdSearchReuse, EntriesOfFinishedResolvesAreTakenAgain) {
    ScriptedDnsSd dnsSd;
    OmbrinTest::VirtualSearchClock clock;
    RecordingObserver observer;
    OmbrinDeviceFinder* locator = OmbrinDeviceFinder::getInstance();
    std::vector<ScriptedDnsSd::Service> first, second;
    for (int i = 0; i < 1000; ++i)
        first.push_back(service("a" + std::to_string(i), {"family=58"}));
    for (int i = 0; i < 100; ++i)
        second.push_back(service("b" + std::to_string(i), {"family=58"}));
    dnsSd.announce(first);
    locator->broadcastObserverSearch(&observer, 0);
    // The second batch must not be announced before the first is reported: together they would
    // exceed the table and some would be dropped.
    ASSERT_TRUE(observer.waitFor(1000, std::chrono::seconds(60)));
    dnsSd.announce(second);
    ASSERT_TRUE(observer.waitFor(1100, std::chrono::seconds(60)));
    // There is no fixture here to do this: the search has to end before the observer, the clock
    // and the daemon go out of scope.
    locator->stopBroadcastObserverSearch();
    EXPECT_EQ(observer.count(), 1100u);
    EXPECT_EQ(dnsSd.openHandles(), 0);
}

// The stop is measured on the virtual clock: from the request until the search thread has
// ended, while hundreds of resolves are still waiting.
TEST_F(DnsSdSearch, AStopEndsABusySearchWithinOnePass) {
    std::vector<ScriptedDnsSd::Service> services;
    for (int i = 0; i < 1000; ++i)
        services.push_back(service("p" + std::to_string(i), {"family=58"}));
    dnsSd.announce(services);
    // The 100th report holds the search thread until the stop has been asked for.
    std::promise<void> reached;
    // Atomic because the test thread sets it while the search thread spins on it inside the
    // observer.
    std::atomic<bool> asked{false};
    observer.setOnFound([&] {
        // Compared for equality so that the promise is set once; setting it a second time would
        // throw on the search thread.
        if (observer.count() == 100) {
            reached.set_value();
            while (!asked)
                std::this_thread::yield();
        }
    });
    search();
    ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Read while the search thread is still held in the observer, so the virtual time it spends
    // from here on counts towards the stop.
    const std::int64_t requested = clock.nowMs();
    // Let go before the stop is called, as the stop waits for the search thread and would
    // otherwise never return. A few more reports may slip in between, which is why the count below
    // has just an upper bound.
    asked = true;
    locator->stopBroadcastObserverSearch();
    const std::int64_t ended = clock.nowMs();
    // The loop's poll lasts at most 1000 ms, and an address that does not come costs 70 + 170 =
    // 240 ms, so one pass fits into 1500.
    EXPECT_LE(ended - requested, 1500);
    EXPECT_LT(observer.count(), 1000u) << "the stop came while the search was busy";
    EXPECT_FALSE(locator->isSearching());
    EXPECT_EQ(dnsSd.openHandles(), 0) << "resolves in progress are released";
}

TEST_F(DnsSdSearch, TheObserverMayStopTheSearchItRunsOn) {
    // This runs on the search thread, which cannot join itself, so the call may only ask for the
    // end and return.
    observer.setOnFound([this] { locator->stopBroadcastObserverSearch(); });
    dnsSd.announce({service("a", {"family=58"}), service("b", {"family=58"})});
    search();
    ASSERT_TRUE(observer.waitFor(1));
    locator->stopBroadcastObserverSearch();  // joins the thread that ended itself
    EXPECT_LE(observer.count(), 2u);
    EXPECT_EQ(dnsSd.openHandles(), 0);
}

// A start first stops the running search, which from the observer would mean that the thread waits
// for itself. The call is refused instead: no second browse, no report to the other observer, and
// "b" still arrives after "a".
TEST_F(DnsSdSearch, AStartFromTheObserverIsRefusedAndTheSearchGoesOn) {
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinDeviceFinder");
    RecordingObserver other;
    observer.setOnFound([&] { locator->broadcastObserverSearch(&other, 0); });
    dnsSd.announce({service("a", {"family=58"}), service("b", {"family=58"})});
    search();
    ASSERT_TRUE(observer.waitFor(2));
    EXPECT_TRUE(locator->isSearching());
    // The observer's callback refers to locals of this body, which are gone by the time TearDown
    // runs.
    locator->stopBroadcastObserverSearch();
    EXPECT_EQ(dnsSd.browses(), 1);
    EXPECT_EQ(other.count(), 0u);
    EXPECT_TRUE(log.contains("A search cannot be started from the search's own observer"));
}

// The service on 3004 is hidden from the first search by its filter 3003 and visible to the second
// with filter 0. A filter or observer left over from the first search would show in one of the two
// counts.
TEST_F(DnsSdSearch, ANewSearchStopsTheRunningOneAndTakesItsOwnPortFilter) {
    dnsSd.announce({service("a", {"family=58"}, 3004)});
    search(3003);
    RecordingObserver second;
    locator->broadcastObserverSearch(&second, 0);
    ASSERT_TRUE(second.waitFor(1));
    EXPECT_EQ(dnsSd.browses(), 2);
    EXPECT_EQ(observer.count(), 0u);
    // The second observer is a local and is destroyed before TearDown, so the search that reports
    // to it has to end here.
    locator->stopBroadcastObserverSearch();
    EXPECT_EQ(dnsSd.openHandles(), 0);
}

// The search thread against starts, stops and filter changes from other threads (TSan, ASan).
TEST(DnsSdSearchStress, SearchesRunWhileOtherThreadsStopThemAndChangeTheFilters) {
    ScriptedDnsSd dnsSd;
    OmbrinTest::VirtualSearchClock clock;
    OmbrinDeviceFinder* locator = OmbrinDeviceFinder::getInstance();
    std::vector<ScriptedDnsSd::Service> services;
    // Odd numbers get family 58 and even ones 67, over the ports 3003 to 3005, so both changing
    // filters have something to drop: number 4, for example, is family 67 on 3004.
    for (int i = 0; i < 40; ++i)
        services.push_back(service("s" + std::to_string(i), {i % 2 ? "family=58" : "family=67"},
                                   static_cast<std::uint16_t>(3003 + i % 3)));
    dnsSd.announce(services);
    std::atomic<bool> done{false};
    // Switches between excluding family 58 and excluding nothing while searches read the same set.
    std::thread filters([&] {
        for (int k = 0; !done; ++k) {
            if (k % 2)
                setOmbrinDeviceExcludedFamilyIds(locator, {static_cast<DeviceTemplate::ModelID>(58)});
            else
                setOmbrinDeviceExcludedFamilyIds(locator, {});
            std::this_thread::yield();
        }
    });
    // Its stops race with the starts below, so a search may be ended before it has reported
    // anything.
    std::thread stopper([&] {
        while (!done) {
            locator->stopBroadcastObserverSearch();
            std::this_thread::yield();
        }
    });
    // Held by pointer so that growth of the vector does not move an observer whose address the
    // locator has been given, and kept until the final stop.
    std::vector<std::unique_ptr<RecordingObserver>> observers;
    for (int round = 0; round < 30; ++round) {
        observers.push_back(std::make_unique<RecordingObserver>());
        locator->broadcastObserverSearch(observers.back().get(), round % 2 ? 0 : 3003);
        dnsSd.announce({service("late" + std::to_string(round), {"family=64"})});
        // The result is ignored on purpose, since the stopper may have ended this search already;
        // the wait just gives it time to overlap with the other threads.
        observers.back()->waitFor(1, std::chrono::milliseconds(20));
    }
    done = true;
    // Both threads are joined before the final stop and reset; a late pass of the filter thread
    // could otherwise put family 58 back into the singleton's set.
    filters.join();
    stopper.join();
    locator->stopBroadcastObserverSearch();
    locator->setExcludedFamilyIds({});
    EXPECT_EQ(dnsSd.openHandles(), 0);
    std::size_t reported = 0;
    for (const auto& o : observers) {
        for (const Seen& s : o->seen())
            EXPECT_TRUE(s.modelId == 58 || s.modelId == 64 || s.modelId == 67);
        reported += o->count();
    }
    EXPECT_GT(dnsSd.browses(), 0);
    // How many devices are reported depends on the scheduling of the threads, so the number is
    // recorded and not asserted.
    RecordProperty("reported", static_cast<int>(reported));
}
