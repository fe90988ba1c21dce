#pragma once

#include <QtPlugin>
#include <cstdint>
#include <string>

namespace Halvane::DeviceFramework2::Communication {

/// A link to one device that opens its connection on request.
class IDeviceCommunicator {
public:
    virtual ~IDeviceCommunicator() = default;
    /// Connects to `ipv4Address` (a numeric address: no name is looked up) at `port`, waiting
    /// at most `timeoutInSeconds` for it. The name is kept for its callers: the value counts in
    /// milliseconds. Reports nothing; the implementation tells the outcome.
    virtual void openConnection(const std::string& ipv4Address, std::uint16_t port, std::uint32_t timeoutInSeconds) = 0;
};

}  // namespace Halvane::DeviceFramework2::Communication

#define IDeviceCommunicator_iid "DeviceFramework2::Communication::IDeviceCommunicator"
Q_DECLARE_INTERFACE(Halvane::DeviceFramework2::Communication::IDeviceCommunicator, IDeviceCommunicator_iid)
