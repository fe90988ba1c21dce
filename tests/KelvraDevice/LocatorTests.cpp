/*
 * Exercises the projector finder against scripted peers on the local machine, with no real
 * projector or network browse. The identity reads are static functions that take a connected
 * socket, so ProjectorSocket pairs a fake projector with such a socket, and FinderSignals records
 * what a finder object emits. The later tests move from one verified socket to a range search
 * through the shared DeviceFinderService and then to a scripted DNS-SD browse. The answer-wait
 * hook and the service are process-wide, so the test that changes one puts it back before it ends.
 */
#include "DeviceFixtures.h"

#include "DeviceManager/Kelvra/locator/KelvraDeviceFinder.h"
#include "CoreApplication.h"
#include "Testing/ScriptedDnsSd.h"
#include "discovery/DeviceFinderService.h"
#include "discovery/DiscoveryWaits.h"
#include <gtest/gtest.h>
#include <QTimer>
#include <memory>
#include <thread>

using namespace KelvraDeviceTest;
using Halvane::DeviceFramework2::Discovery::DeviceFinderService;
using Halvane::DeviceFramework2::Discovery::DeviceInfo;
using Halvane::DeviceFramework2::Discovery::DiscoveryWaits;
using Halvane::KelvraDevice::KelvraDeviceFinder;
using LibKelvra::CPqzMessage;
using PlyraTest::FakePqzProjector;

namespace {

/// A projector on 127.0.0.1 whose status list holds `status`, and a socket connected to it.
struct ProjectorSocket {
    // The status list is scripted before the connection is made, so a read can be answered from
    // the first request on. The projector member is declared before the socket, so its port exists
    // when the constructor connects and it is destroyed after the socket.
    explicit ProjectorSocket(const std::vector<StatusEntry>& status) {
        setStatus(status);
        socket->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(projector.port()));
        EXPECT_TRUE(socket->waitForConnected(5000));
    }
    // The reply's fill function runs later, when a request comes in, so it captures the XML by
    // value and not a reference to this local string. A later script call for 2010 takes the place
    // of this list, which the refusal and silence cases rely on.
    void setStatus(const std::vector<StatusEntry>& status) {
        FakePqzProjector::Reply list;
        const QString xml = statusListXml(status);
        list.fill = [xml](CPqzMessage& m) { m.setXml(0, xml); };
        projector.script(2010, list);
    }
    FakePqzProjector projector;
    std::shared_ptr<QTcpSocket> socket = std::make_shared<QTcpSocket>();
};

// The first number of an entry is the item the finder looks up: 814 gives the identifier, 403 the
// MAC address, 11 the model and 0 the second part of the description. Item 998 marks a projector
// as one of the family.
const std::vector<StatusEntry> kFinderStatus = {
    {814, 1, "kp-id"}, {403, 1, "00:04:a3:01:02:03"}, {11, 1, "KP-4K"}, {0, 1, "4.2.1"}, {998, 0, "1"}};

/// Counts what a finder signals.
struct FinderSignals {
    // Both lambdas capture this and are connected without a context object, so they run in the
    // emitting thread and stay connected until the finder is destroyed. The finder must therefore
    // not signal once this object is gone.
    explicit FinderSignals(KelvraDeviceFinder& finder) {
        QObject::connect(&finder, &KelvraDeviceFinder::deviceFound,
                         [this](std::shared_ptr<DeviceInfo> info) { found.push_back(info); });
        QObject::connect(&finder, &KelvraDeviceFinder::searchComplete, [this] { ++completions; });
    }
    std::vector<std::shared_ptr<DeviceInfo>> found;
    int completions = 0;
};

}  // namespace

TEST(KelvraDeviceFinder, NamesTheFamilysPrefixServiceTypeAndWaits) {
    KelvraDeviceFinder finder;
    EXPECT_EQ(finder.getMacPrefixList(), QList<std::uint32_t>{0x0004A3});
    // The same prefix written in decimal: 0x0004A3 is 4 * 256 + 163 = 1187.
    EXPECT_EQ(finder.deviceMACPrefixes(), QList<std::uint32_t>{1187});
    EXPECT_TRUE(finder.doesMatchDeviceMACPrefix(0x0004A3));
    EXPECT_FALSE(finder.doesMatchDeviceMACPrefix(0x0004A4));
    EXPECT_EQ(KelvraDeviceFinder::broadcastSearchServiceTypeString(), QStringLiteral("_kelvraserial._tcp"));
    EXPECT_EQ(KelvraDeviceFinder::kDefaultPort, 5001u);
    EXPECT_EQ(KelvraDeviceFinder::kSocketTimeoutDefault, 4000u);
    EXPECT_EQ(KelvraDeviceFinder::SOCKET_TIMEOUT_MS, 500);
    EXPECT_EQ(KelvraDeviceFinder::OMBRIN_FAMILY_ID, 54);
}

TEST(KelvraDeviceFinder, ReadsTheIdentityOverASocketThatStaysOpen) {
    ProjectorSocket peer(kFinderStatus);
    EXPECT_EQ(KelvraDeviceFinder::getId(peer.socket), QStringLiteral("kp-id"));
    EXPECT_EQ(KelvraDeviceFinder::getMacAddress(peer.socket), QStringLiteral("00:04:a3:01:02:03"));
    EXPECT_EQ(KelvraDeviceFinder::getModel(peer.socket), QStringLiteral("KP-4K"));
    // The MAC address and item 0 come from the status list; the last two numbers do not appear in
    // it.
    EXPECT_EQ(KelvraDeviceFinder::getDescription(peer.socket),
              QStringLiteral("00:04:a3:01:02:03 / 4.2.1 / 4096 / 2048"));
    EXPECT_TRUE(KelvraDeviceFinder::isKelvraProjector(peer.socket));
    // The reads leave the socket connected, so the caller can go on using it.
    EXPECT_EQ(peer.socket->state(), QAbstractSocket::ConnectedState);
    // Each read is a client of its own, which reads the whole list (the description two).
    EXPECT_EQ(peer.projector.requests().size(), 6u);
    for (const CPqzMessage& request : peer.projector.requests())
        EXPECT_EQ(request.oid(), 2010);
}

TEST(KelvraDeviceFinder, WhatCannotBeReadIsEmptyAndAProjectorWithoutItem998IsNotOfTheFamily) {
    struct Case {
        const char* name;
        std::vector<StatusEntry> status;
        const char* description;
        bool family;
    };
    // A missing item 0 empties the whole description, even when a MAC address is there, while a
    // missing MAC address only leaves its part blank. Family membership depends on item 998 alone,
    // so the first case is of the family although it has no description.
    const Case cases[] = {
        {"no item 0", {{403, 1, "M"}, {998, 0, "1"}}, "", true},
        {"no MAC address", {{0, 1, "N"}, {998, 0, "1"}}, " / N / 4096 / 2048", true},
        {"no item 998", {{0, 1, "N"}, {403, 1, "M"}}, "M / N / 4096 / 2048", false},
        {"an empty list", {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectorSocket peer(c.status);
        EXPECT_EQ(KelvraDeviceFinder::getDescription(peer.socket).toStdString(), c.description);
        EXPECT_EQ(KelvraDeviceFinder::isKelvraProjector(peer.socket), c.family);
        // None of the cases lists item 814, so the identifier is empty throughout.
        EXPECT_EQ(KelvraDeviceFinder::getId(peer.socket), QString());
    }
    // The socket is connected with a good list first, and the refusal then replaces it, so only
    // the result code can make the probe fail.
    ProjectorSocket refused(kFinderStatus);
    FakePqzProjector::Reply refusal;
    refusal.resultCode = 4;
    refused.projector.script(2010, refusal);
    EXPECT_FALSE(KelvraDeviceFinder::isKelvraProjector(refused.socket));
    EXPECT_EQ(refused.projector.requests().size(), 1u) << "a refused list is not asked for twice";
    EXPECT_FALSE(KelvraDeviceFinder::isKelvraProjector(nullptr));
    EXPECT_EQ(KelvraDeviceFinder::getDescription(nullptr), QString());
}

TEST(KelvraDeviceFinder, AHostileProjectorGivesNothingWithinTheReadsTime) {
    ProjectorSocket peer(kFinderStatus);
    // A false length, then the connection closes: the read ends at once.
    FakePqzProjector::Reply silent;
    silent.silent = true;
    peer.projector.script(2010, silent);
    // getModel blocks the test's thread, so the false answer has to come from another one. It
    // waits for the request first, so the bytes arrive as a reply to it.
    std::thread liar([&] {
        peer.projector.waitForRequests(1);
        CPqzMessage empty;
        // The length 4 is passed explicitly because the literal holds zero bytes, at which a plain
        // conversion to std::string would stop.
        peer.projector.tcp().send(FakePqzProjector::frame(empty).substr(0, 18) + std::string("\x83\x10\x00\x00", 4));
        peer.projector.tcp().closeLatest();
    });
    EXPECT_EQ(KelvraDeviceFinder::getModel(peer.socket), QString());
    // The thread uses peer by reference, so it must end before peer leaves scope.
    liar.join();

    // Silence: the read waits the client's time, which the test shortens.
    ProjectorSocket quiet(kFinderStatus);
    quiet.projector.script(2010, silent);
    std::vector<int> asked;
    // The hook receives the wait the client asked for and returns the one to use, here 20 ms in
    // place of 5000. It writes to a local vector, so it has to be removed before the test ends.
    KelvraDeviceFinder::setAnswerWaitForTesting([&](int requestedMs) {
        asked.push_back(requestedMs);
        return 20;
    });
    EXPECT_FALSE(KelvraDeviceFinder::isKelvraProjector(quiet.socket));
    EXPECT_EQ(KelvraDeviceFinder::getDescription(quiet.socket), QString());
    KelvraDeviceFinder::setAnswerWaitForTesting(nullptr);
    // A description takes two reads when the projector answers, but after an unanswered first read
    // it does not try a second, so two calls give two waits.
    EXPECT_EQ(asked, (std::vector<int>{5000, 5000})) << "the probe's list once, the description's once";
}

TEST(KelvraDeviceFinder, VerifyingADeviceEndsWithOneSearchCompleteWhateverItIs) {
    KelvraDeviceFinder finder;
    FinderSignals heard(finder);
    ProjectorSocket family(kFinderStatus);
    finder.verifyDevice(family.socket, QStringLiteral("password"));
    // No event loop runs here, so the signals must have been emitted before verifyDevice returned.
    EXPECT_EQ(heard.completions, 1);
    ASSERT_EQ(heard.found.size(), 1u);
    EXPECT_EQ(heard.found[0]->hostName, QStringLiteral("kp-id"));
    EXPECT_EQ(heard.found[0]->ipAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(heard.found[0]->port, static_cast<std::uint32_t>(family.projector.port()));

    // Without item 998 the search still completes, taking the count from 1 to 2, but no device is
    // reported.
    ProjectorSocket other({{0, 1, "N"}});
    finder.examineConnectedDevice(other.socket, QString());
    EXPECT_EQ(heard.completions, 2);
    EXPECT_EQ(heard.found.size(), 1u);
}

TEST(KelvraDeviceFinder, ARangeSearchHandsTheFamilysCardsToIt) {
    TestProjector projector(kLocatorRange);
    const std::string address = hostAddress(kLocatorRange);
    DeviceFinderService* service = DeviceFinderService::getInstance();
    std::vector<std::string> looked;
    std::string mac = "00:04:a3:12:34:56";
    // The lookup stands in for the address table and knows this projector's address only. It
    // captures mac by reference, so assigning to mac further down changes its answer for the
    // second search.
    service->setHardwareAddressLookup([&](const std::string& a) {
        looked.push_back(a);
        return a == address ? mac : std::string();
    });
    auto finder = std::make_shared<KelvraDeviceFinder>();
    FinderSignals heard(*finder);
    service->registerDeviceFinder(finder);
    const QString host = QString::fromStdString(address);
    // The same host as both ends makes a range of one address, hence the single lookup expected
    // below.
    service->doManualSearch(host, host, KelvraDeviceFinder::kDefaultPort);
    EXPECT_EQ(looked, std::vector<std::string>{address});
    EXPECT_EQ(heard.completions, 1);
    ASSERT_EQ(heard.found.size(), 1u);
    EXPECT_EQ(heard.found[0]->hostName, QStringLiteral("kp-stage-left"));
    EXPECT_EQ(heard.found[0]->ipAddress, host);
    EXPECT_EQ(heard.found[0]->port, 5001u);
    EXPECT_EQ(projector.oids(), (std::vector<int>{2010, 2010})) << "the probe, then the identifier";

    // Another maker's card: the finder is not asked.
    mac = "00:11:22:33:44:55";
    // The prefix 00:11:22 does not match 0x0004A3, so both counts stay where the first search left
    // them: no further completion and no further request.
    service->doManualSearch(host, host, KelvraDeviceFinder::kDefaultPort);
    EXPECT_EQ(heard.completions, 1);
    EXPECT_EQ(projector.oids().size(), 2u);
    // The service still holds the lookup, which refers to locals of this test, so it must not be
    // used after the test with that lookup in place.
    DeviceFinderService::deleteInstance();
}

TEST(KelvraDeviceFinder, ABroadcastSearchBrowsesTheFamilysServiceAndEndsWhenItsTimeIsOver) {
    PlatformTesting::ScriptedDnsSd dnsSd;
    PlatformTesting::ScriptedDnsSd::Service service;
    service.name = "kp-left";
    service.host = "kp-left.local.";
    service.port = 5001;
    service.txt = {"family=61"};
    service.address = {127, 0, 0, 9};
    dnsSd.announce({service});
    // The timer's interval is compared with 5000 further down, so the test stops here if the
    // configured browse time is a different one.
    ASSERT_EQ(DiscoveryWaits::instance().browseTimeoutMs.load(), 5000);

    KelvraDeviceFinder finder;
    FinderSignals heard(finder);
    finder.broadcastSearch();
    EXPECT_EQ(dnsSd.browsedTypes(), std::vector<std::string>{"_kelvraserial._tcp"});
    ASSERT_TRUE(PlyraTest::runEventsUntil([&] { return !heard.found.empty(); }, 10000));
    // The host name is the announced service name, not the DNS host kp-left.local., and the family
    // number is read from the text record family=61.
    EXPECT_EQ(heard.found[0]->hostName, QStringLiteral("kp-left"));
    EXPECT_EQ(heard.found[0]->ipAddress, QStringLiteral("127.0.0.9"));
    EXPECT_EQ(heard.found[0]->port, 5001u);
    EXPECT_EQ(heard.found[0]->family, 61u);

    // The browse ends by its own timer of 5000 ms, which the test brings forward.
    QTimer* timer = finder.bonjourLocator().findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 5000);
    // Finding a device does not end the search; the completion comes when the timer fires.
    EXPECT_EQ(heard.completions, 0);
    // Restarting the timer with 0 ms makes it fire on the next pass of the event loop, which saves
    // the five seconds.
    timer->start(0);
    ASSERT_TRUE(PlyraTest::runEventsUntil([&] { return heard.completions > 0; }, 10000));
    EXPECT_EQ(heard.completions, 1);

    // A second search restarts the browse: the one it stops ends without a signal.
    finder.broadcastSearch();
    finder.broadcastSearch();
    // One browse from the first search and one from each of the two calls just made.
    EXPECT_EQ(dnsSd.browses(), 3);
    finder.bonjourLocator().findChild<QTimer*>()->start(0);
    ASSERT_TRUE(PlyraTest::runEventsUntil([&] { return heard.completions > 1; }, 10000));
    // The condition stays false, so events run for the full 50 ms and a surplus completion from
    // the stopped browse would have time to show up in the count.
    PlyraTest::runEventsUntil([] { return false; }, 50);
    EXPECT_EQ(heard.completions, 2);
}
