#pragma once

#include "DeviceManager/Previsor/Export.h"
#include "DeviceHub/DeviceTemplate.h"

class CommunicatorTemplate;

/// A Previsor projector found by a search: the Previsor type and the link of its endpoint.
class PREVISOR_EXPORT PrevisorTemplate : public DeviceTemplate {
public:
    explicit PrevisorTemplate(const CommunicatorTemplate& communicatorTemplate);
    ~PrevisorTemplate() override;
    std::unique_ptr<DeviceTemplate> clone() const override;
    /// The endpoint's id, MAC address, model and description, asked over `communicator`;
    /// four empty texts and false when any of them cannot be had. Never throws.
    DeviceTemplateDetails getDetails(Communicator* communicator) const override;
};
