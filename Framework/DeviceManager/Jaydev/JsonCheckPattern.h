#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "Devices/PatternInterfaces.h"

#include <memory>

class Device;

namespace Jaydev {

class JsonConnection;

/// CheckPatternInterface served by a JSON-RPC device server: each operation logs its arguments
/// at debug level, then is one request "CheckPatternInterface::<operation>" on the adapter's own
/// connection, waiting up to 10000 ms; failures reach the caller unchanged (the line is
/// logged all the same). Made only for a device; registers nothing.
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock).
class JAYDEV_EXPORT JsonCheckPattern : public CheckPatternInterface {
public:
    /// Over the communicator the device has now.
    explicit JsonCheckPattern(Device* device);
    ~JsonCheckPattern() override;

    void displayCheckPattern(int xSize, int ySize, int xShift, int yShift, bool sync, bool subliminal,
                             bool sine) override;
    void clearCheckPattern(bool sync) override;

private:
    std::unique_ptr<JsonConnection> m_connection;
};

}  // namespace Jaydev
