#pragma once

#include "DeviceHub/Export.h"
#include "Communicator/Communicator.h"
#include "Communicator/CommunicatorTemplate.h"
#include <cstdint>
#include <memory>
#include <string>

class DeviceType;

/// What a search learnt of a device besides its link: identifier, MAC address, model,
/// description and one flag (read as power by some families, as validity by others).
class PLATFORMDEVICEHUB_EXPORT DeviceTemplateDetails {
public:
    DeviceTemplateDetails();
    DeviceTemplateDetails(std::wstring id, std::wstring mac, std::wstring model, std::wstring description, bool flag);

    const std::wstring& getId() const { return m_id; }
    const std::wstring& getMac() const { return m_mac; }
    const std::wstring& getModel() const { return m_model; }
    const std::wstring& getDescription() const { return m_description; }
    bool getPower() const { return m_flag; }
    bool isValid() const { return m_flag; }

private:
    std::wstring m_id;
    std::wstring m_mac;
    std::wstring m_model;
    std::wstring m_description;
    bool m_flag = false;
};

/// A device found by a search, from which its type's builder makes the device: the type (borrowed)
/// and the description of its link.
class PLATFORMDEVICEHUB_EXPORT DeviceTemplate {
public:
    enum ModelID : int32_t { ModelUnknown = 0 };

    DeviceTemplate(const DeviceType& type, const CommunicatorTemplate& communicatorTemplate);
    /// Copies the communicator's description; does not take it.
    DeviceTemplate(const DeviceType& type, const Communicator* communicator);
    DeviceTemplate(const DeviceTemplate&) = default;
    DeviceTemplate& operator=(const DeviceTemplate&) = default;
    virtual ~DeviceTemplate();

    /// A copy, owned by the caller.
    virtual std::unique_ptr<DeviceTemplate> clone() const;
    /// The location of the link.
    virtual std::wstring getLocationDes() const;
    /// Asks for the details; the base knows none (empty texts, false). `communicator` may be null.
    virtual DeviceTemplateDetails getDetails(Communicator* communicator) const;
    virtual std::wstring getPassword() const;
    virtual void setPassword(const std::wstring& password);

    const DeviceType& getType() const { return *m_type; }
    CommunicatorTemplate getCommunicatorTemplate() const { return m_communicatorTemplate; }
    /// A new communicator for the link, owned by the caller; null when the description makes none.
    std::unique_ptr<Communicator> createCommunicator() const;

    /// The family's model number; written directly by locators.
    int32_t modelId = ModelUnknown;

private:
    const DeviceType* m_type;
    CommunicatorTemplate m_communicatorTemplate;
    std::wstring m_password;
};
