#include "DeviceHub/DeviceTemplate.h"

#include "Communicator/ClientFactory.h"

DeviceTemplateDetails::DeviceTemplateDetails() = default;

DeviceTemplateDetails::DeviceTemplateDetails(std::wstring id, std::wstring mac, std::wstring model,
                                             std::wstring description, bool flag)
    : m_id(std::move(id)), m_mac(std::move(mac)), m_model(std::move(model)), m_description(std::move(description)),
      m_flag(flag) {}

DeviceTemplate::DeviceTemplate(const DeviceType& type, const CommunicatorTemplate& communicatorTemplate)
    : m_type(&type), m_communicatorTemplate(communicatorTemplate) {}

DeviceTemplate::DeviceTemplate(const DeviceType& type, const Communicator* communicator)
    : m_type(&type), m_communicatorTemplate(communicator) {}

DeviceTemplate::~DeviceTemplate() = default;

std::unique_ptr<DeviceTemplate> DeviceTemplate::clone() const {
    return std::make_unique<DeviceTemplate>(*this);
}

std::wstring DeviceTemplate::getLocationDes() const {
    return m_communicatorTemplate.getLocationDes();
}

DeviceTemplateDetails DeviceTemplate::getDetails(Communicator*) const {
    return DeviceTemplateDetails();
}

std::wstring DeviceTemplate::getPassword() const {
    return m_password;
}

void DeviceTemplate::setPassword(const std::wstring& password) {
    m_password = password;
}

std::unique_ptr<Communicator> DeviceTemplate::createCommunicator() const {
    return ClientFactory::createCommunicator(m_communicatorTemplate);
}
