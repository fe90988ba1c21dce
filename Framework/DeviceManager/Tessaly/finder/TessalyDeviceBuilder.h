#pragma once

#include "DeviceHub/DeviceType.h"

namespace Halvane {

/// Makes the media-server devices: from a communicator, a found template or a stored device
/// element. Each device answered is new and the caller's; the device's construction errors
/// pass to the caller, and the communicator it was to get is freed then. Holds no data.
class TessalyDeviceBuilder : public DeviceBuilder {
public:
    TessalyDeviceBuilder();
    ~TessalyDeviceBuilder() override;

    /// The plug-in's builder, made on first use from any thread.
    static TessalyDeviceBuilder& instance();

    /// Null for a node that is no element; HalvaneParseException "Device id incorrect" when the
    /// "id" child is missing, empty or has no text, "Device communicator invalid" when no
    /// "connection" child gives a communicator.
    Device* build(xercesc::DOMNode* node) override;
    /// Through build(communicator) with the template's new communicator.
    Device* build(const DeviceTemplate& deviceTemplate) override;
    /// A device with an empty name on `communicator`, which it takes.
    Device* build(Communicator* communicator) override;
};

}  // namespace Halvane
