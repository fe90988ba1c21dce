/*
 * Captures an output's details once, while the search is connected, in a template that later
 * answers from memory and can be copied.
 */
#include "DeviceManager/Tessaly/finder/TessalyDeviceTemplate.h"

#include "DeviceManager/Tessaly/binding/TsyQueries.h"
#include "DeviceManager/Tessaly/device/OutputNames.h"
#include "DeviceManager/Tessaly/plugin/TessalyDeviceType.h"

namespace Halvane {

TessalyDeviceTemplate::TessalyDeviceTemplate(const DeviceType& type, const CommunicatorTemplate& communicatorTemplate,
                                             DeviceTemplateDetails details)
    : DeviceTemplate(type, communicatorTemplate), m_details(std::move(details)) {
    // An inherited member, so it cannot stand in the initialiser list.
    modelId = family;
}

TessalyDeviceTemplate::~TessalyDeviceTemplate() = default;

std::unique_ptr<DeviceTemplate> TessalyDeviceTemplate::clone() const {
    return std::make_unique<TessalyDeviceTemplate>(tessalyDeviceType(), getCommunicatorTemplate(), m_details);
}

DeviceTemplateDetails TessalyDeviceTemplate::getDetails(Communicator*) const {
    return m_details;
}

DeviceTemplateDetails makeOutputTemplateDetails(const TessalyConnectionInfo& info) {
    // The name query takes a site and a device but no address, so the connected media server must
    // be the one that info.address names.
    return DeviceTemplateDetails(TSY::deviceName(info.tag.site, info.tag.device),
                                 makeOutputIdentifier(info.address, info.domain, info.tag),
                                 makeOutputModelName(info.tag), TessalyConnectionInfo::typeDes(), true);
}

}  // namespace Halvane
