#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "Devices/ControlInterfaces.h"

#include <memory>
#include <string>
#include <vector>

class Communicator;
class Device;

namespace Jaydev {

class JsonConnection;

/// ControlInterface served by a JSON-RPC device server: each operation is one request
/// "ControlInterface::<operation>" on the adapter's own connection, waiting up to 10000 ms;
/// failures reach the caller unchanged (setPower and requestAutoSetup report them by
/// exception, never by false). The setters send "unsigned int", setSourceLocked an "int".
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock).
class JAYDEV_EXPORT JsonControl : public ControlInterface {
public:
    /// Over the communicator the device has now.
    explicit JsonControl(Device* device);
    /// Over `communicator`, belonging to no device.
    explicit JsonControl(Communicator* communicator);
    ~JsonControl() override;

    void setFactoryDefault(unsigned what) override;
    int getInputSignal() override;
    /// Empties the list first, so after a failed call it is empty; the reference is the same
    /// list on every call.
    const std::vector<TestPatternItem>& getInputSignalList() override;
    void setInputSignal(unsigned input) override;
    std::wstring getSignalStatus() override;
    std::wstring getOptionalInputSignalDescription(unsigned input) override;
    int getShutter() override;
    void setShutter(unsigned closed) override;
    int getPower() override;
    /// The server's answer: whether it took the new power state.
    bool setPower(unsigned on) override;
    bool requestAutoSetup() override;
    int isAutoSetupEnabled() override;
    int isSourceLocked() override;
    void setSourceLocked(int locked) override;
    unsigned getAutomaticInputCycling() override;
    void setAutomaticInputCycling(unsigned cycling) override;

    /// Registers nothing: the registry holds every key these operations use.
    static void registerControlInterfaceTypes();

private:
    std::unique_ptr<JsonConnection> m_connection;
};

}  // namespace Jaydev
