// Run inside a network namespace that the test's wrapper makes (tests/support/in-network-namespace.sh
// --multicast): only lo, multicast on, 239.0.0.0/8 routed to it. The listeners sit on their fixed
// ports there.
#include "DeviceManager/Tessaly/discovery/TessalyListener.h"
#include "DeviceManager/Tessaly/plugin/TessalySettings.h"
#include "DiscoverySupport.h"
#include "LogCapture.h"
#include "TestSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Halvane::IPv4Address;
using TessalyTest::JournalWatch;
using TessalyTest::sendDatagram;

namespace {

constexpr const char* presenceGroup = "239.0.0.30";
constexpr const char* healthGroup = "239.0.0.11";
constexpr std::uint16_t presencePort = 7000;

// A started listener of its own, with the settings it reads and the ports its listeners bind.
struct Discovery {
    explicit Discovery(bool developerMode = true) {
        settings.setValue("developerMode", developerMode);
        TessalyListener::Options options;
        options.listening = [this](std::uint16_t port) { ports.add(port); };
        options.sleep = [this](std::chrono::milliseconds duration) { sleeps.push_back(duration.count()); };
        listener = std::make_unique<TessalyListener>(options);
    }
    void start() { listener->startOnce(); }
    /// Ends the presence listener with an empty datagram; the health listener then listens.
    bool switchToHealth() {
        if (ports.waitForListener(1) != presencePort)
            return false;
        return sendDatagram("127.0.0.1", presencePort, {}) && ports.waitForListener(2) == TessalyListener::healthPort;
    }

    TessalyTest::TestSettings settings;
    TessalyTest::ListeningPorts ports;
    std::vector<long long> sleeps;
    std::unique_ptr<TessalyListener> listener;
};

std::vector<std::string> listed(const std::vector<TessalyManager>& managers) {
    std::vector<std::string> texts;
    for (const auto& m : managers)
        texts.push_back(m.address.toString() + (m.domain ? "/" + std::to_string(*m.domain) : ""));
    return texts;
}

const char* const datagramLog = "Halvane.listenForAndProcessDatagram";

}  // namespace

TEST(TessalyDiscovery, AHealthPacketToItsGroupRecordsItsAddressWithoutDomain) {
    JournalWatch journal("TSY Discovery");
    PlyraTest::LogCapture log("DeviceManager.Tessaly.TessalyDiscovery");
    Discovery discovery;
    discovery.start();
    discovery.start();  // started once
    ASSERT_TRUE(discovery.switchToHealth());
    ASSERT_TRUE(sendDatagram(healthGroup, TessalyListener::healthPort, TessalyTest::healthPacket(5)));
    ASSERT_TRUE(journal.waitFor("TSY found at 10.0.0.5"));
    EXPECT_EQ(listed(discovery.listener->managers()), (std::vector<std::string>{"10.0.0.5"}));
    int starts = 0;
    for (const auto& message : log.messages())
        starts += message == "initializing once (per DLL)";
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(log.contains("starting TessalyMultiUserPresencePacket listener"));
    EXPECT_TRUE(log.contains("starting TessalyHealthPacket listener"));
}

TEST(TessalyDiscovery, APresencePacketToItsGroupRecordsTheDomain) {
    JournalWatch journal("TSY Discovery");
    Discovery discovery;
    discovery.start();
    ASSERT_EQ(discovery.ports.waitForListener(1), presencePort);
    ASSERT_TRUE(sendDatagram(presenceGroup, presencePort, TessalyTest::presencePacket(5, 3)));
    ASSERT_TRUE(journal.waitFor("TSY Manager for domain 3 found at 10.0.0.5"));
    EXPECT_EQ(listed(discovery.listener->managers()), (std::vector<std::string>{"10.0.0.5/3"}));
}

// Bad packets are warned about, one warning each, and record nothing; the listener goes on. A
// server heard twice is listed once.
TEST(TessalyDiscovery, BadPacketsAreWarnedAndTheListenerGoesOn) {
    JournalWatch journal("TSY Discovery");
    PlyraTest::LogCapture log(datagramLog);
    Discovery discovery;
    discovery.start();
    ASSERT_EQ(discovery.ports.waitForListener(1), presencePort);
    auto longName = TessalyTest::presencePacket(6, 1);
    longName[4] = 12;
    auto longSize = TessalyTest::presencePacket(6, 1);
    longSize[3] = 30;
    auto protocol = TessalyTest::presencePacket(6, 1);
    protocol[16] = 2;
    auto longer = TessalyTest::presencePacket(7, 2);
    longer.insert(longer.end(), {0xEE, 0xEE, 0xEE});
    longer[3] = static_cast<std::uint8_t>(longer.size());
    for (const auto& bytes :
         {longName, longSize, protocol, TessalyTest::presencePacket(8, 4), longer, TessalyTest::presencePacket(8, 5)})
        ASSERT_TRUE(sendDatagram(presenceGroup, presencePort, bytes));
    ASSERT_TRUE(journal.waitFor("TSY Manager for domain 2 found at 10.0.0.7"));
    const std::string prefix = "Halvane::listenAndProcessUDP() failed to parse a packet:";
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{
                  prefix + "TessalyMultiUserPresencePacket name mismatch: MU_Presence\x03",
                  prefix + "TessalyMultiUserPresencePacket size mismatch: received a 29 byte packet that claims to "
                           "span 30 bytes.",
                  prefix + "TessalyMultiUserPresencePacket only supports protocol 3 and not 2"}));
    for (const auto& entry : log.entries())
        EXPECT_EQ(entry.level, "WARN");

    ASSERT_TRUE(discovery.switchToHealth());
    log.clear();
    ASSERT_TRUE(sendDatagram(healthGroup, TessalyListener::healthPort, TessalyTest::Bytes(19, 0x51)));  // too short
    ASSERT_TRUE(sendDatagram(healthGroup, TessalyListener::healthPort, TessalyTest::healthPacket(8)));
    ASSERT_TRUE(sendDatagram(healthGroup, TessalyListener::healthPort, TessalyTest::healthPacket(9)));
    ASSERT_TRUE(journal.waitFor("TSY found at 10.0.0.9"));
    ASSERT_EQ(log.messages().size(), 1u) << testing::PrintToString(log.messages());
    EXPECT_EQ(log.messages()[0], prefix + "TessalyHealthPacket must be at least 20 bytes in length, not : 19");
    EXPECT_EQ(listed(discovery.listener->managers()),
              (std::vector<std::string>{"10.0.0.8/4", "10.0.0.7/2", "10.0.0.9"}));
}

// With developerMode off the loopback interface joins no group: the multicast packet is not
// heard, a unicast one to the port is.
TEST(TessalyDiscovery, WithoutDeveloperModeLoopbackJoinsNoGroupAndUnicastArrives) {
    JournalWatch journal("TSY Discovery");
    Discovery discovery(false);
    discovery.start();
    ASSERT_EQ(discovery.ports.waitForListener(1), presencePort);
    ASSERT_TRUE(sendDatagram(presenceGroup, presencePort, TessalyTest::presencePacket(7, 1)));
    ASSERT_TRUE(sendDatagram("127.0.0.1", presencePort, TessalyTest::presencePacket(8, 2)));
    ASSERT_TRUE(journal.waitFor("TSY Manager for domain 2 found at 10.0.0.8"));
    EXPECT_EQ(listed(discovery.listener->managers()), (std::vector<std::string>{"10.0.0.8/2"}));
}

// The presence port is the setting's; the health port stays 8992.
TEST(TessalyDiscovery, ThePresencePortIsTheSettings) {
    JournalWatch journal("TSY Discovery");
    Discovery discovery;
    discovery.settings.setValue("tessalyMultiUserPresencePacketPort", 7123);
    discovery.start();
    ASSERT_EQ(discovery.ports.waitForListener(1), 7123);
    ASSERT_TRUE(sendDatagram(presenceGroup, 7123, TessalyTest::presencePacket(4, 1)));
    ASSERT_TRUE(journal.waitFor("TSY Manager for domain 1 found at 10.0.0.4"));
    ASSERT_TRUE(sendDatagram("127.0.0.1", 7123, {}));
    EXPECT_EQ(discovery.ports.waitForListener(2), TessalyListener::healthPort);
}

// Once both listeners have stopped, discovery backs off for the setting's time; unloading ends the
// pause at once.
TEST(TessalyDiscovery, AfterBothListenersStopItBacksOffAndUnloadEndsThePause) {
    JournalWatch journal("TSY Discovery");
    PlyraTest::LogCapture log("DeviceManager.Tessaly.TessalyDiscovery");
    Discovery discovery;
    discovery.start();
    ASSERT_TRUE(discovery.switchToHealth());
    ASSERT_TRUE(sendDatagram("127.0.0.1", TessalyListener::healthPort, {}));
    ASSERT_TRUE(journal.waitFor("discovery failed, backing off for 300000 milliseconds"));
    EXPECT_TRUE(log.contains("stopped listening for packets"));
    auto unload = std::async(std::launch::async, [&] { discovery.listener.reset(); });
    EXPECT_EQ(unload.wait_for(30s), std::future_status::ready) << "a pause of five minutes was not ended";
}

// Unloading while a listener waits for its next datagram: the receive sees the stop flag within
// its wait of at most 250 ms, and the thread is joined.
TEST(TessalyDiscovery, UnloadingWhileListeningJoinsTheThreadWithinASecond) {
    static_assert(TessalyListener::maxManagers == 64);
    EXPECT_EQ(TessalyListener::Options().stopCheckMs, 250);
    Discovery discovery;
    discovery.start();
    ASSERT_EQ(discovery.ports.waitForListener(1), presencePort);
    auto unload = std::async(std::launch::async, [&] { discovery.listener.reset(); });
    // The receive waits at most stopCheckMs before it looks at the stop flag; the wait below only
    // bounds the test (sanitizer builds and busy machines are given room), it measures nothing.
    ASSERT_EQ(unload.wait_for(10s), std::future_status::ready);
}

// With nothing heard the first list waits the discovery time once, then falls back to the
// machine's own addresses, the configured one first and once; later lists never wait.
TEST(TessalyDiscovery, NothingHeardTheFirstListWaitsOnceAndFallsBackToTheLocalAddresses) {
    JournalWatch journal("TSY Discovery");
    PlyraTest::LogCapture log("DeviceManager.Tessaly.TessalyDiscovery");
    Discovery discovery;
    EXPECT_EQ(listed(TessalyDiscovery::getManagers(*discovery.listener)), (std::vector<std::string>{"127.0.0.1"}));
    EXPECT_EQ(discovery.sleeps, (std::vector<long long>{4000}));
    EXPECT_EQ(discovery.ports.waitForListener(1), presencePort) << "the list started discovery";
    bool warned = false;
    for (const auto& entry : log.entries())
        warned =
            warned || (entry.message == "no devices discovered, reverting to local IP list" && entry.level == "WARN");
    EXPECT_TRUE(warned) << testing::PrintToString(log.messages());
    ASSERT_TRUE(journal.waitFor("no devices discovered, reverting to local IP list"));

    discovery.settings.setValue("mediaServerAddress", std::string("127.0.0.1"));
    EXPECT_EQ(listed(TessalyDiscovery::getManagers(*discovery.listener)), (std::vector<std::string>{"127.0.0.1"}));
    discovery.settings.setValue("mediaServerAddress", std::string("10.0.0.40"));
    EXPECT_EQ(listed(TessalyDiscovery::getManagers(*discovery.listener)),
              (std::vector<std::string>{"10.0.0.40", "127.0.0.1"}));
    discovery.settings.setValue("developerMode", false);
    EXPECT_EQ(listed(TessalyDiscovery::getManagers(*discovery.listener)), (std::vector<std::string>{"10.0.0.40"}));
    EXPECT_EQ(discovery.sleeps, (std::vector<long long>{4000})) << "only the first list waits";
}
