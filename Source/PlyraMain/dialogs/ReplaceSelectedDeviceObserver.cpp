/*
 * Serves one replacement search: the constructor fixes the in-use identifiers, filterDevice
 * matches found devices against them, and devicesSelected stores the choice that
 * takeSelectedDevice hands over.
 */
#include "PlyraMain/dialogs/ReplaceSelectedDeviceObserver.h"

#include "DeviceHub/DeviceTemplate.h"
#include "DeviceHub/DeviceType.h"

#include <algorithm>
#include <utility>

ReplaceSelectedDeviceObserver::ReplaceSelectedDeviceObserver(std::vector<std::wstring> inUseUids)
    : m_inUseUids(std::move(inUseUids)) {}

ReplaceSelectedDeviceObserver::~ReplaceSelectedDeviceObserver() = default;

void ReplaceSelectedDeviceObserver::devicesSelected(std::vector<std::unique_ptr<DeviceTemplate>> devices) {
    // Choosing none or several also drops a template kept earlier; the unkept ones are destroyed
    // with the vector.
    m_selected = devices.size() == 1 ? std::move(devices.front()) : nullptr;
}

bool ReplaceSelectedDeviceObserver::devicesWereAdded() const {
    return m_selected != nullptr;
}

bool ReplaceSelectedDeviceObserver::filterDevice(DeviceTemplate* deviceTemplate, const DeviceTemplateDetails& details) {
    if (!deviceTemplate)
        return false;
    const std::wstring uid = DeviceType::buildUID(deviceTemplate->getType(), details.getMac());
    return std::find(m_inUseUids.begin(), m_inUseUids.end(), uid) != m_inUseUids.end();
}

// The move leaves the member null, so devicesWereAdded reads false afterwards.
std::unique_ptr<DeviceTemplate> ReplaceSelectedDeviceObserver::takeSelectedDevice() {
    return std::move(m_selected);
}
