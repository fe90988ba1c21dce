#pragma once

#include "DeviceHub/Export.h"
#include "Communicator/DeviceException.h"
#include <cstdint>
#include <list>
#include <optional>
#include <string>

class Communicator;
class DeviceTemplate;
class JavaDeviceTemplate;

/// Receives what a search finds.
class PLATFORMDEVICEHUB_EXPORT BroadcastWorkerObserver {
public:
    virtual ~BroadcastWorkerObserver();
    /// A device was found: takes ownership of both; `communicator` may be null. Called from any
    /// thread.
    virtual void deviceFound(DeviceTemplate* deviceTemplate, Communicator* communicator) = 0;
};

/// Finds the devices of one family on the network. A locator may report from threads of its
/// own, also after its stop returned; whoever gives it an observer keeps that observer alive.
class PLATFORMDEVICEHUB_EXPORT DeviceFramework1Locator {
public:
    virtual ~DeviceFramework1Locator();
    /// A blocking search: appends what it found to `found` (which then owns it).
    virtual void detectDevices(std::list<JavaDeviceTemplate*>& found, const std::wstring& address, unsigned port,
                               int timeoutMs, const std::wstring& password) = 0;
    /// Starts (or runs) a search that reports to `observer`; `portFilter` 0 means any port.
    virtual void broadcastObserverSearch(BroadcastWorkerObserver* observer, unsigned portFilter) = 0;
    /// Stops the search; from any thread.
    virtual void stopBroadcastObserverSearch() = 0;
    /// Asks the device at `ipv4NetworkOrder` (the address bytes in network order) whether it is
    /// of this family; reports it to `observer` and answers true when it is.
    virtual bool validateProjectorType(BroadcastWorkerObserver* observer, uint32_t ipv4NetworkOrder, int port,
                                       const std::wstring& password) = 0;

    /// Keeps a copy of the failure of the last validation, for the search panel's message.
    static void setPreviousValidationError(DeviceException error);
    static std::optional<DeviceException> previousValidationError();
    static void clearPreviousValidationError();
};
