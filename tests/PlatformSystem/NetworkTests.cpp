#include "System/NetworkAdapters.h"
#include "System/TaskbarProgress.h"

#include "SystemFixtures.h"

#include <gtest/gtest.h>

using namespace Halvane::NetworkAdapters;

namespace {

// As the kernel writes it: tab-separated, addresses as 8 hex digits in network order.
const char* const kRouteTable =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
    "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
    "wlan0\t00000000\t FE00000A\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
    "eth1\t00000000\t0100000A\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
    "tun0\t0000000A\t0100000A\t0003\t0\t0\t0\t000000FF\t0\t0\t0\n"
    "bad\tXYZ\t0100000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";

const char* const kArpTable =
    "IP address       HW type     Flags       HW address            Mask     Device\n"
    "192.168.1.20     0x1         0x2         00:04:A3:12:34:56     *        eth0\n"
    "192.168.1.21     0x1         0x0         00:00:00:00:00:00     *        eth0\n"
    "192.168.1.22     0x1         0x2         00:00:00:00:00:00     *        eth0\n"
    "192.168.1.23     0x1         0x6         ac:de:48:00:11:22     *        eth1\n"
    "not-an-address   0x1         0x2         ac:de:48:00:11:23     *        eth1\n"
    "192.168.1.24     0x1         0x2         ac:de:48:00:11        *        eth1\n";

}  // namespace

TEST(NetworkAdapters, DefaultGatewaysOfTheRouteTable) {
    const auto gateways = parseRouteTable(kRouteTable);
    ASSERT_EQ(gateways.size(), 2u) << "up, through a gateway, to 0.0.0.0/0; a field with a blank is refused";
    EXPECT_EQ(gateways[0].interface, "eth0");
    EXPECT_EQ(gateways[0].address, "192.168.1.1");
    EXPECT_EQ(gateways[1].interface, "wlan0");
    EXPECT_EQ(gateways[1].address, "10.0.0.254");
    EXPECT_TRUE(parseRouteTable("").empty());
    EXPECT_TRUE(parseRouteTable("Iface\tDestination\n").empty());
}

TEST(NetworkAdapters, HardwareAddressesOfCompleteNeighbours) {
    const auto neighbours = parseArpTable(kArpTable);
    ASSERT_EQ(neighbours.size(), 2u);
    EXPECT_EQ(neighbours[0].address, "192.168.1.20");
    EXPECT_EQ(neighbours[0].mac, "00:04:a3:12:34:56");
    EXPECT_EQ(neighbours[0].interface, "eth0");
    EXPECT_EQ(neighbours[1].mac, "ac:de:48:00:11:22");

    SystemTest::TempFolder root;
    root.write("proc/net/arp", kArpTable);
    EXPECT_EQ(macOf("192.168.1.20", root.path().string()), "00:04:a3:12:34:56");
    EXPECT_EQ(macOf("192.168.1.21", root.path().string()), "") << "incomplete";
    EXPECT_EQ(macOf("192.168.1.99", root.path().string()), "");
    EXPECT_EQ(macOf("192.168.1.20", (root.path() / "none").string()), "") << "no table";
}

TEST(NetworkAdapters, MakerPrefixes) {
    struct Case {
        const char* mac;
        long prefix;
    };
    const Case cases[] = {{"00:04:a3:12:34:56", 1187}, {"00:04:A3:00:00:00", 1187}, {"ff:ff:ff:ff:ff:ff", 0xffffff},
                          {"00:04:a3:12:34", -1},      {"00-04-a3-12-34-56", -1},   {"", -1},
                          {"g0:04:a3:12:34:56", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mac);
        EXPECT_EQ(macPrefix(c.mac), c.prefix);
    }
}

TEST(NetworkAdapters, ThisMachineHasItsLoopbackAdapter) {
    SystemTest::TempFolder root;
    root.write("proc/net/route",
               "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
               "lo\t00000000\t0100007F\t0003\t0\t0\t0\t00000000\n");
    bool found = false;
    for (const Adapter& adapter : adapters(root.path().string())) {
        if (!adapter.loopback)
            continue;
        found = true;
        EXPECT_EQ(adapter.name, "lo");
        EXPECT_EQ(adapter.address, "127.0.0.1");
        EXPECT_EQ(adapter.netmask, "255.0.0.0");
        EXPECT_GT(adapter.index, 0u);
        EXPECT_EQ(adapter.gateway, "127.0.0.1") << "from the fixture's route table";
    }
    EXPECT_TRUE(found);
}

TEST(TaskbarProgress, CallsShowNothingAndCanBeRecorded) {
    std::vector<std::string> calls;
    Halvane::TaskbarProgress::setRecorderForTesting([&](const std::string& call) { calls.push_back(call); });
    Halvane::TaskbarProgress progress;
    progress.setState(1);
    progress.setValue(3, 10);
    progress.setState(0);
    Halvane::TaskbarProgress::setRecorderForTesting(nullptr);
    progress.setValue(4, 10);
    EXPECT_EQ(calls, (std::vector<std::string>{"state 1", "value 3/10", "state 0"}));
}
