#pragma once

#include "System/Export.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The machine's IPv4 network adapters, their gateways and the neighbours the kernel knows the
// hardware addresses of. The kernel tables are read under a root folder ("/" for this machine;
// tests pass a fixture tree).
namespace Halvane::NetworkAdapters {

struct Adapter {
    std::string name;  // the interface name, which also serves as the friendly name
    unsigned index = 0;
    std::string address;  // dotted decimal
    std::string netmask;  // dotted decimal
    bool loopback = false;
    std::string gateway;  // of the interface's default route; empty when it has none
};

struct Gateway {
    std::string interface;
    std::string address;  // dotted decimal
};

struct Neighbour {
    std::string address;  // dotted decimal
    std::string mac;      // "00:04:a3:12:34:56", lower case
    std::string interface;
};

/// The IPv4 adapters that are up, in the system's order, with their default gateways.
PLATFORMSYSTEM_EXPORT std::vector<Adapter> adapters(const std::string& root = "/");
/// The default gateways of a route table text (proc/net/route): routes to 0.0.0.0/0 through a
/// gateway.
PLATFORMSYSTEM_EXPORT std::vector<Gateway> parseRouteTable(std::string_view text);
/// The complete entries of a neighbour table text (proc/net/arp); incomplete ones are left out.
PLATFORMSYSTEM_EXPORT std::vector<Neighbour> parseArpTable(std::string_view text);
/// The hardware address the kernel knows for `address` (dotted decimal); empty when none. The
/// table is filled by traffic, so callers ask after a connection attempt.
PLATFORMSYSTEM_EXPORT std::string macOf(const std::string& address, const std::string& root = "/");
/// The maker prefix of a hardware address: its first three bytes as one number
/// ("00:04:a3:…" gives 0x0004a3 = 1187); -1 when the text is no hardware address.
PLATFORMSYSTEM_EXPORT long macPrefix(std::string_view mac);

}  // namespace Halvane::NetworkAdapters
