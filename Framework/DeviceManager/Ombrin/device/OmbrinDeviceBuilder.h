#pragma once

#include "DeviceHub/DeviceType.h"
#include <xercesc/dom/DOMNode.hpp>
#include <memory>
#include <optional>
#include <string>

class Communicator;
class Device;
class DeviceTemplate;

namespace Ombrin {

/// What a saved "device" element of the family holds.
struct SavedDevice {
    std::wstring name;
    std::wstring id;
    std::unique_ptr<Communicator> communicator;
};

/// Nothing for a node that is not an element. The element's "id" child gives the id (its first
/// child's value), its "connection" child the communicator (a later one replaces an earlier
/// one), its "name" attribute the name; HalvaneParseException "Device id incorrect" (raised as
/// soon as an "id" without a child is met) or "Device communicator invalid" when one is missing.
/// A communicator made before a refusal is deleted.
std::optional<SavedDevice> readSavedDevice(xercesc::DOMNode* node);

}  // namespace Ombrin

/// Makes the family's devices: from a saved "device" element, a discovered template or a
/// communicator. Each build answers a new OmbrinDevice that the caller owns; what the device's
/// construction raises passes through. Keeps no state: any thread may build.
class OmbrinDeviceBuilder : public DeviceBuilder {
public:
    /// The one builder of the process, made on the first call and never deleted.
    static OmbrinDeviceBuilder* getInstance();

    ~OmbrinDeviceBuilder() override;
    /// Null for a node that is not an element. The element's "id" child gives the id (its first
    /// child's value), its "connection" child the communicator, its "name" attribute the name;
    /// HalvaneParseException "Device id incorrect" or "Device communicator invalid" when one is
    /// missing.
    Device* build(xercesc::DOMNode* node) override;
    /// A device named "Q6M" on the template's communicator; its id is asked from the projector.
    Device* build(const DeviceTemplate& deviceTemplate) override;
    /// A device named "Q6M" on `communicator`, which it takes.
    Device* build(Communicator* communicator) override;

private:
    OmbrinDeviceBuilder() = default;
};
