/*
 * Checks how adapter entries are turned into interface indexes and local IPv4 addresses. Most
 * cases use a fixed list that holds a repeated index, an index of zero and an unreadable address;
 * the last one asks the real machine.
 */
#include "Common/Network/NetworkAdapters.h"

#include <gtest/gtest.h>

namespace {

Halvane::NetworkAdapters::Adapter adapter(const char* name, unsigned index, const char* address, bool loopback) {
    Halvane::NetworkAdapters::Adapter a;
    a.name = name;
    a.index = index;
    a.address = address;
    a.loopback = loopback;
    return a;
}

// eth0 appears twice because it has two addresses. The entries "odd" and "wlan0" each lack one
// usable part, so each should appear in only one of the two results.
const NetworkAdapters::AdapterList machine = {
    adapter("lo", 1, "127.0.0.1", true),   adapter("eth0", 2, "192.168.1.20", false),
    adapter("eth0", 2, "10.0.0.4", false), adapter("odd", 0, "172.16.0.1", false),
    adapter("wlan0", 3, "bad", false),
};

}  // namespace

TEST(NetworkAdapters, IndexesOnceEachWithoutLoopbackUnlessAskedAndNeverZero) {
    // The two eth0 entries give a single 2 and index 0 is dropped, while wlan0 keeps its 3
    // although its address is unreadable.
    EXPECT_EQ(NetworkAdapters::interfaceIndexes(machine, false), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(NetworkAdapters::interfaceIndexes(machine, true), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_TRUE(NetworkAdapters::interfaceIndexes({}, true).empty());
}

TEST(NetworkAdapters, AddressesInTheSystemsOrder) {
    using Halvane::IPv4Address;
    // The reverse holds for addresses: both of eth0 are listed, "odd" counts despite its index 0,
    // and "bad" is skipped.
    EXPECT_EQ(NetworkAdapters::localIPv4Addresses(machine, false),
              (std::vector<IPv4Address>{{192, 168, 1, 20}, {10, 0, 0, 4}, {172, 16, 0, 1}}));
    EXPECT_EQ(NetworkAdapters::localIPv4Addresses(machine, true).front(), IPv4Address(127, 0, 0, 1));
}

TEST(NetworkAdapters, TheMachineHasItsLoopbackAddressWhenAskedFor) {
    const auto withLoopback = NetworkAdapters::localIPv4Addresses(true);
    EXPECT_NE(std::find(withLoopback.begin(), withLoopback.end(), Halvane::IPv4Address(127, 0, 0, 1)),
              withLoopback.end());
    const auto without = NetworkAdapters::localIPv4Addresses(false);
    EXPECT_EQ(std::find(without.begin(), without.end(), Halvane::IPv4Address(127, 0, 0, 1)), without.end());
}
