#pragma once

#include "DeviceHub/DeviceType.h"
#include <xercesc/dom/DOMNode.hpp>

class Communicator;
class Device;
class DeviceTemplate;

/// Makes the OEM-built projectors' devices, named "Velkor", from a saved "device" element, a
/// discovered template or a communicator. Each build answers a new DaventaDevice that the
/// caller owns; what the device's construction raises passes through, and a communicator the
/// build made is deleted then. Keeps no state: any thread may build.
class DaventasDeviceBuilder : public DeviceBuilder {
public:
    /// The one builder of the process, made on the first call (thread-safely) and kept until exit.
    static DaventasDeviceBuilder* getInstance();

    ~DaventasDeviceBuilder() override;
    /// Null for a node that is not an element; the saved element as the family reads it
    /// (Ombrin::readSavedDevice), with its refusals.
    Device* build(xercesc::DOMNode* node) override;
    /// A device on the template's communicator; its id is asked from the projector.
    Device* build(const DeviceTemplate& deviceTemplate) override;
    /// A device on `communicator`, which it takes.
    Device* build(Communicator* communicator) override;

private:
    DaventasDeviceBuilder() = default;
};
