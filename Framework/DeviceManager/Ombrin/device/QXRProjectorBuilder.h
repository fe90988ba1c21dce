#pragma once

#include "DeviceHub/DeviceType.h"
#include <xercesc/dom/DOMNode.hpp>

class Communicator;
class Device;
class DeviceTemplate;

/// Makes the web-service projectors: each on a new routed communicator through the process-wide
/// service client (qxrProjectorServiceClient), as a QXRProjector that the caller owns. What the
/// device's construction raises passes through; the communicator then goes with the half-built
/// device. Keeps no state: any thread may build.
class QXRProjectorBuilder : public DeviceBuilder {
public:
    /// The one builder of the process, made on the first call (thread-safely) and kept until exit.
    static QXRProjectorBuilder* getInstance();

    ~QXRProjectorBuilder() override;
    /// A stored "device" element whose first "connection" child holds "hint", "uid" and "url":
    /// the projector is asked "get:details" first, over a communicator routed to the uid with the
    /// hint. Null for another node, a missing or empty text (nothing is sent), and a details reply
    /// that is null, an error or no array led by an object (the communicator is deleted); the
    /// device is named by the url and has the uid as its id.
    Device* build(xercesc::DOMNode* node) override;
    /// A template of the web-service projectors: routed to its location (the projector's id in
    /// the scene) with the hint "Projector" and its description (the projector's URL); the device
    /// is named by the details' id and has the location as its id.
    Device* build(const DeviceTemplate& deviceTemplate) override;
    /// No device: such projectors are reached only through the service. Deletes `communicator`.
    Device* build(Communicator* communicator) override;

private:
    QXRProjectorBuilder() = default;
};
