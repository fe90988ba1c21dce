/*
 * Adapts the family's detailed template to the OEM-built variant by replacing cloning and the
 * model query.
 */
#include "DeviceManager/Ombrin/locator/DaventasDetailedDeviceTemplate.h"

DaventasDetailedDeviceTemplate::DaventasDetailedDeviceTemplate(const DeviceType& type,
                                                               const CommunicatorTemplate& communicatorTemplate,
                                                               const DeviceTemplateDetails& details,
                                                               bool identityPending)
    : OmbrinDetailedDeviceTemplate(type, communicatorTemplate, details, identityPending) {}

DaventasDetailedDeviceTemplate::~DaventasDetailedDeviceTemplate() = default;

std::unique_ptr<DeviceTemplate> DaventasDetailedDeviceTemplate::clone() const {
    // The false settles the identity: a copy of a pending template is no longer pending.
    auto copy = std::make_unique<DaventasDetailedDeviceTemplate>(getType(), getCommunicatorTemplate(), details, false);
    // The constructor takes no model id; the locator also sets it after construction.
    copy->modelId = modelId;
    return copy;
}

std::wstring DaventasDetailedDeviceTemplate::getModel(Connector* connector) const {
    return queryText(connector, "get", "MODEL", "result");
}
