#pragma once

#include "DeviceHub/Export.h"
#include "DeviceHub/DeviceTemplate.h"
#include <memory>
#include <string>

/// A found device as a blocking search hands it out: its template (owned) with its details.
class PLATFORMDEVICEHUB_EXPORT JavaDeviceTemplate {
public:
    /// Takes ownership of `deviceTemplate`, which must not be null.
    JavaDeviceTemplate(DeviceTemplate* deviceTemplate, DeviceTemplateDetails details, bool flag);
    ~JavaDeviceTemplate();
    JavaDeviceTemplate(const JavaDeviceTemplate&) = delete;
    JavaDeviceTemplate& operator=(const JavaDeviceTemplate&) = delete;

    const DeviceTemplate& getTemplate() const { return *m_template; }
    const DeviceTemplateDetails& getDetails() const { return m_details; }
    /// The name of the template's type.
    const std::wstring& getTypeName() const;
    bool getFlag() const { return m_flag; }

private:
    std::unique_ptr<DeviceTemplate> m_template;
    DeviceTemplateDetails m_details;
    bool m_flag;
};
