#pragma once

#include "DeviceHub/DeviceTemplate.h"
#include "Communicator/TessalyCommunicator.h"
#include <memory>

namespace Halvane {

/// A media-server output found by a search: the type, the description of its communicator, the
/// details shown for it, and the family number 99. Its details are stored: asking for them never
/// reaches the media server.
class TessalyDeviceTemplate : public DeviceTemplate {
public:
    static constexpr std::int32_t family = 99;

    TessalyDeviceTemplate(const DeviceType& type, const CommunicatorTemplate& communicatorTemplate,
                          DeviceTemplateDetails details);
    ~TessalyDeviceTemplate() override;

    /// A copy of the media-server type, the communicator template and the details.
    std::unique_ptr<DeviceTemplate> clone() const override;
    /// The stored details; the communicator is not used.
    DeviceTemplateDetails getDetails(Communicator* communicator) const override;

private:
    DeviceTemplateDetails m_details;
};

/// What a search shows of an output: its name on the media server, its identifier, its model
/// name, "Tessaly Output", valid. The caller holds a connection to the output's media server.
DeviceTemplateDetails makeOutputTemplateDetails(const TessalyConnectionInfo& info);

}  // namespace Halvane
