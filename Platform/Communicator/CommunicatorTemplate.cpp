/*
 * Copies a communicator's kind, location and XML into three strings, so the description keeps no
 * pointer to the communicator and can outlive it.
 */
#include "Communicator/CommunicatorTemplate.h"

#include "Communicator/Communicator.h"

CommunicatorTemplate::CommunicatorTemplate() = default;

CommunicatorTemplate::CommunicatorTemplate(std::wstring type, std::wstring location, std::wstring xml)
    : m_type(std::move(type)), m_location(std::move(location)), m_xml(std::move(xml)) {}

CommunicatorTemplate::CommunicatorTemplate(const Communicator* communicator) {
    if (!communicator)
        return;
    m_type = communicator->getType();
    m_location = communicator->getLocationDes();
    m_xml = communicator->toXmlText();
}
