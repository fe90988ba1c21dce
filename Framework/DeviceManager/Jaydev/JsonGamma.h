#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "Devices/FeatureInterfaces.h"

#include <memory>

class Communicator;
class Device;

namespace Jaydev {

class JsonConnection;

/// GammaInterface served by a JSON-RPC device server: each operation is one request
/// "GammaInterface::<operation>" on the adapter's own connection, waiting up to 10000 ms;
/// failures reach the caller unchanged. Registers nothing.
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock).
class JAYDEV_EXPORT JsonGamma : public GammaInterface {
public:
    /// Over the communicator the device has now.
    explicit JsonGamma(Device* device);
    /// Over `communicator`, belonging to no device.
    explicit JsonGamma(Communicator* communicator);
    ~JsonGamma() override;

    int getType() override;
    void setType(int type) override;
    int getGamma() override;
    void setGamma(int gamma) override;
    int getGammaCorrection() override;
    void setGammaCorrection(int correction) override;
    /// Asks the server's minimum into `second`, then its maximum into `first` (the servers
    /// answer to "getCammaCorrectionRangeMin" and "...Max"). When the first request fails
    /// neither changes; when the second fails `second` already holds the minimum.
    void getGammaCorrectionRange(int& first, int& second) override;
    int getSlope() override;
    void setSlope(int slope) override;

private:
    int readInt(const char* operation);
    void sendInt(const char* operation, int value);

    std::unique_ptr<JsonConnection> m_connection;
};

}  // namespace Jaydev
