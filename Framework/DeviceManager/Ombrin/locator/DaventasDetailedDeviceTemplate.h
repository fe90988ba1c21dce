#pragma once

#include "DeviceManager/Ombrin/locator/OmbrinDeviceTemplate.h"

/// The detailed template of the OEM-built variant: the family's, but the model is the answer
/// to "get" "MODEL". Threads: as OmbrinDetailedDeviceTemplate.
class DaventasDetailedDeviceTemplate : public OmbrinDetailedDeviceTemplate {
public:
    DaventasDetailedDeviceTemplate(const DeviceType& type, const CommunicatorTemplate& communicatorTemplate,
                                   const DeviceTemplateDetails& details, bool identityPending);
    ~DaventasDetailedDeviceTemplate() override;

    /// A template of this class with the same type, link and details, identity no longer
    /// pending; the model id is copied.
    std::unique_ptr<DeviceTemplate> clone() const override;

protected:
    /// "get" "MODEL", key "result". Never raises: "" when the answer has no text there.
    std::wstring getModel(Connector* connector) const override;
};
