#pragma once

#include "Common/Network/IPv4Address.h"
#include "System/NetworkAdapters.h"
#include <cstdint>
#include <vector>

/// The machine's network interfaces as the discovery and connection code asks for them: the
/// adapters that are up, without the loopback ones unless they are asked for. Keeps no state;
/// any thread.
class NetworkAdapters {
public:
    using AdapterList = std::vector<Halvane::NetworkAdapters::Adapter>;

    /// The system's IPv4 adapters that are up, one entry per address.
    static AdapterList adapters();

    /// The interface indexes of the adapters, each once, in the system's order; index 0 left out.
    static std::vector<std::uint32_t> interfaceIndexes(bool includeLoopback);
    static std::vector<std::uint32_t> interfaceIndexes(const AdapterList& adapters, bool includeLoopback);

    /// The IPv4 addresses of the adapters, in the system's order.
    static std::vector<Halvane::IPv4Address> localIPv4Addresses(bool includeLoopback);
    static std::vector<Halvane::IPv4Address> localIPv4Addresses(const AdapterList& adapters, bool includeLoopback);
};
