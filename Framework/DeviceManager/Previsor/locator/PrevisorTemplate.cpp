#include "DeviceManager/Previsor/locator/PrevisorTemplate.h"

#include "DeviceManager/Previsor/device/Previsor.h"
#include "DeviceManager/Previsor/device/PrevisorType.h"
#include "DeviceManager/Jaydev/JsonConnection.h"
#include "Communicator/CommunicatorTemplate.h"

PrevisorTemplate::PrevisorTemplate(const CommunicatorTemplate& communicatorTemplate)
    : PrevisorTemplate(communicatorTemplate, std::chrono::milliseconds(Previsor::kCallTimeoutMs)) {}

PrevisorTemplate::PrevisorTemplate(const CommunicatorTemplate& communicatorTemplate,
                                   std::chrono::milliseconds callTimeout)
    : DeviceTemplate(getPrevisorType(), communicatorTemplate), m_callTimeout(callTimeout) {}

PrevisorTemplate::~PrevisorTemplate() = default;

std::unique_ptr<DeviceTemplate> PrevisorTemplate::clone() const {
    return std::make_unique<PrevisorTemplate>(getCommunicatorTemplate(), m_callTimeout);
}

DeviceTemplateDetails PrevisorTemplate::getDetails(Communicator* communicator) const {
    try {
        Jaydev::JsonConnection connection(communicator);
        const Json::Value none(Json::arrayValue);
        const auto timeout = static_cast<unsigned>(m_callTimeout.count());
        std::wstring id = connection.callInternal<std::wstring>("Device::getId", none, timeout);
        std::wstring mac = connection.callInternal<std::wstring>("Device::getMac", none, timeout);
        std::wstring model = connection.callInternal<std::wstring>("Device::getModel", none, timeout);
        std::wstring description = connection.callInternal<std::wstring>("Device::getDescription", none, timeout);
        return DeviceTemplateDetails(std::move(id), std::move(mac), std::move(model), std::move(description), true);
    } catch (...) {
        return DeviceTemplateDetails(L"", L"", L"", L"", false);
    }
}
