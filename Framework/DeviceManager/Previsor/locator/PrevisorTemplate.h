#pragma once

#include "DeviceManager/Previsor/Export.h"
#include "DeviceHub/DeviceTemplate.h"
#include <chrono>

class CommunicatorTemplate;

/// A Previsor projector found by a search: the Previsor type and the link of its endpoint.
class PREVISOR_EXPORT PrevisorTemplate : public DeviceTemplate {
public:
    explicit PrevisorTemplate(const CommunicatorTemplate& communicatorTemplate);
    /// One whose detail questions wait at most `callTimeout` each (else the device's default).
    PrevisorTemplate(const CommunicatorTemplate& communicatorTemplate, std::chrono::milliseconds callTimeout);
    ~PrevisorTemplate() override;
    std::unique_ptr<DeviceTemplate> clone() const override;
    /// The endpoint's id, MAC address, model and description, asked over `communicator`;
    /// four empty texts and false when any of them cannot be had. Never throws.
    /// A silent endpoint costs one time-out: the questions stop at the first that fails.
    DeviceTemplateDetails getDetails(Communicator* communicator) const override;

private:
    const std::chrono::milliseconds m_callTimeout;
};
