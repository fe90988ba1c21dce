#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "Devices/PatternInterfaces.h"

#include <memory>
#include <vector>

class Communicator;
class Device;

namespace Jaydev {

class JsonConnection;

/// GridTestPatternInterface served by a JSON-RPC device server: each operation is one request
/// "GridTestPatternInterface::<operation>" on the adapter's own connection, waiting up to
/// 10000 ms; failures reach the caller unchanged. The mode travels as its integer value.
/// Registers nothing.
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock).
class JAYDEV_EXPORT JsonGridTestPattern : public GridTestPatternInterface {
public:
    /// Over the communicator the device has now.
    explicit JsonGridTestPattern(Device* device);
    /// Over `communicator`, belonging to no device.
    explicit JsonGridTestPattern(Communicator* communicator);
    ~JsonGridTestPattern() override;

    void setLineColor(int red, int green, int blue) override;
    void setBackgroundColor(int red, int green, int blue) override;
    void setRange(int a, int b, int c, int d) override;
    void setLines(int first, const std::vector<int>& positions) override;
    void setMode(Mode mode) override;
    void flushCommandQueue() override;

private:
    std::unique_ptr<JsonConnection> m_connection;
};

}  // namespace Jaydev
