#pragma once

#include "Devices/Export.h"
#include "DeviceHub/Device.h"
#include "Device/BaseDevice.h"

class Communicator;

/// The base of the plug-in devices: a first-generation Device that also answers
/// second-generation commands. Its installers register handlers that run the commands through
/// the device's own interfaces. A handler is registered only when its interface is there at
/// installation (so supports() is false for what the device cannot do), and it reads the
/// interface again when it runs (CommandNotAvailableNowException when it went away). Devices
/// call the installers from their installCmdHandlers, in the order below, after registering
/// any command of their own that should win (the first registration of a command stays).
class PLATFORMDEVICES_EXPORT Device2Bridge : public Device,
                                             public virtual Halvane::DeviceFramework2::Device::BaseDevice {
public:
    /// `communicator` becomes the device's (owned).
    explicit Device2Bridge(Communicator* communicator);
    ~Device2Bridge() override;

    /// Registers the bridged handlers that reach the black-level interface, for a device that
    /// adds that interface after its handlers were installed. (No bridged command reaches it
    /// today, so this registers nothing yet.)
    void connectHandlersToBlackLevelInterface();

protected:
    /// Registers the bridged handlers that reach the interface of that type name, for an
    /// interface added after the installers ran; handlers registered already stay.
    void connectHandlersToInterface(const std::wstring& interfaceTypeName);

    /// Identity and state: GetUid, GetIpAddress, GetModel, GetFirmware, GetMacAddress, GetHostName,
    /// GetAlive, IsOffline; with a status interface GetNativeResolutionWidth, -Height and GetNativeResolution.
    void installCmdHandlersForCommonD1InterfaceMethods();
    /// Power and shutter (control interface), the built-in test patterns and the fills (test-pattern
    /// interface), the warp slot range (warp interface).
    void installCmdHandlersForCommonD1ProjectorInterfaceMethods();
    /// Boxes on the user test pattern: draw, clear, flush, whether drawn, the box limit, the layers.
    void installCmdHandlersForLegacyDrawingWithD1InterfaceMethods();

private:
    template <class C, class Body>
    void registerHandler(Body body);
    /// A handler that needs no interface.
    template <class C, class Body>
    void bridge(Body body);
    /// A handler over `Interface`, registered only when the device has it.
    template <class C, class Interface, class Body>
    void bridgeTo(Body body);
    const std::wstring* m_onlyInterface = nullptr;  // set: the installers register only that interface's handlers
};
