#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "Devices/FeatureInterfaces.h"

#include <memory>

class Communicator;
class Device;

namespace Jaydev {

class JsonConnection;

/// RemoteInterface served by a JSON-RPC device server: each key or on-screen-display code is
/// one request "RemoteInterface::<operation>" with the code as its only parameter, on the
/// adapter's own connection, waiting up to 10000 ms for the reply, whose result is not read.
/// Failures reach the caller unchanged. Registers nothing.
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock).
class JAYDEV_EXPORT JsonRemote : public RemoteInterface {
public:
    /// Over the communicator the device has now.
    explicit JsonRemote(Device* device);
    /// Over `communicator`, belonging to no device.
    explicit JsonRemote(Communicator* communicator);
    ~JsonRemote() override;

    void sendKeyCode(int code) override;
    void sendOSD(int code) override;

private:
    std::unique_ptr<JsonConnection> m_connection;
};

}  // namespace Jaydev
