#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "Common/Point.h"
#include "Devices/ControlInterfaces.h"

#include <memory>
#include <vector>

class Device;

namespace Jaydev {

class JsonConnection;

/// ModelInterface served by a JSON-RPC device server: each operation is one request
/// "ModelInterface::<operation>" on the adapter's own connection, waiting up to 10000 ms, and
/// returns the server's answer; failures reach the caller unchanged. Points travel as
/// "Point3D", the perspective as "std::vector<float>". Registers nothing.
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock).
class JAYDEV_EXPORT JsonModel : public ModelInterface {
public:
    /// Over the communicator the device has now.
    explicit JsonModel(Device* device);
    ~JsonModel() override;

    bool updatePositionOrientation(Point<double, 3> position, Point<double, 3> orientation) override;
    bool updatePerspectivePositionOrientation(std::vector<float> perspective, Point<double, 3> position,
                                              Point<double, 3> orientation) override;

    /// Registers nothing: the registry holds every key these operations use.
    static void registerStatusInterfaceTypes();

private:
    std::unique_ptr<JsonConnection> m_connection;
};

}  // namespace Jaydev
