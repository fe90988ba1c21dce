#pragma once

#include "DeviceManager/Tessaly/discovery/TessalyManager.h"
#include "Common/Network/IPv4Address.h"
#include <cstdint>
#include <mutex>
#include <optional>

// The one media server the automation library is initialised for. A connect loads the library
// when needed, keeps an active connection for later calls, refuses a second media server while
// one is active, and confirms the connection by polling; a disconnect ends it. All of it runs
// under TSY::automationMutex(), which also guards the active-connection record.
namespace TSY {

/// The media server the library is initialised for; empty when none.
std::optional<Halvane::IPv4Address> activeAddress();
/// The domain requested when the active connection was made.
std::int32_t activeDomain();

/// Connects to the manager (its domain, else 0), writing the domain into it; true when the
/// connection is made or already active to that address.
bool connect(TessalyManager& manager);
/// The same for an address with no domain.
bool connect(const Halvane::IPv4Address& address);
/// Ends the active connection; false when there is none.
bool disconnect();
/// connect and disconnect without taking the mutex: the caller holds it.
bool connect_internal(TessalyManager& manager);
bool disconnect_internal();

/// Exclusive use of the library for a scope: holds the automation mutex from construction to
/// destruction, connects, and at its end disconnects when no connection was active before it.
/// Not copied: one object owns the lock it took.
class Connection {
public:
    Connection(TessalyManager& manager, std::recursive_mutex& mutex);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected = false;           // what the constructor's connect answered
    bool disconnectOnDestroy = true;  // no connection was active before it
    std::recursive_mutex& mutex;
};

/// A Connection over the manager and the automation mutex, built in place for the caller.
Connection scopedConnect(TessalyManager& manager);

}  // namespace TSY
