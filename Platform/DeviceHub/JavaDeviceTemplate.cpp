/*
 * Joins a found device's template to its details and refuses a null template at construction, so
 * the accessors can dereference it unchecked.
 */
#include "DeviceHub/JavaDeviceTemplate.h"

#include "DeviceHub/DeviceType.h"
#include "Common/HalvaneException.h"

JavaDeviceTemplate::JavaDeviceTemplate(DeviceTemplate* deviceTemplate, DeviceTemplateDetails details, bool flag)
    : m_template(deviceTemplate), m_details(std::move(details)), m_flag(flag) {
    if (!m_template)
        HALVANE_THROW(HalvaneException, L"A found device needs a template");
}

JavaDeviceTemplate::~JavaDeviceTemplate() = default;

const std::wstring& JavaDeviceTemplate::getTypeName() const {
    // The reference points into the type, not into this object.
    return m_template->getType().getName();
}
