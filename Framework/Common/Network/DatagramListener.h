#pragma once

#include "Common/Network/IPv4Address.h"
#include "Common/Network/NetworkAdapters.h"
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Halvane {

/// What a caller may change of how the datagram listener works.
struct DatagramListening {
    /// The longest a receive waits before it looks at the running flag again, so that an owner
    /// that clears the flag can join the listening thread soon after.
    int stopCheckMs = 250;
    /// The adapters whose interfaces join the group; empty: the system's.
    std::function<::NetworkAdapters::AdapterList()> adapters;
    /// Called with the bound port once the socket is bound and has joined the group.
    std::function<void(std::uint16_t port)> listening;
};

/// Listens on `port` of every IPv4 address (0: a port the system picks) and, with a group, joins
/// it on each interface that NetworkAdapters::interfaceIndexes gives for `includeLoopback`; hands
/// every datagram received to `handler`, until `running` is false, a socket step fails or an empty
/// datagram comes. A standard exception from the handler is logged and the datagram dropped; any
/// other leaves. Runs on the caller's thread; the socket is closed when it returns.
void listenForAndProcessDatagram(std::atomic<bool>& running, std::optional<IPv4Address> group, std::uint16_t port,
                                 bool includeLoopback, std::function<void(std::vector<std::uint8_t>)> handler,
                                 const DatagramListening& listening = {});

}  // namespace Halvane
