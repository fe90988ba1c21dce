#include "Communicator/OfflineCommunicator.h"

#include "Communicator/DeviceException.h"

const std::wstring OfflineCommunicator::typeName = L"OFFLINE";

OfflineCommunicator::OfflineCommunicator(Communicator* wrapped) : m_wrapped(wrapped) {}

OfflineCommunicator::~OfflineCommunicator() = default;

std::wstring OfflineCommunicator::getType() const {
    return typeName;
}

std::wstring OfflineCommunicator::getTypeDes() const {
    return L"Offline";
}

std::wstring OfflineCommunicator::getLocationDes() const {
    return m_wrapped ? m_wrapped->getLocationDes() : std::wstring(L"Offline");
}

void OfflineCommunicator::connect() {}

void OfflineCommunicator::toXml(std::wostream& out, int indent) const {
    if (m_wrapped)
        m_wrapped->toXml(out, indent);
    else
        out << tabs(indent) << L"<connection type=\"OFFLINE\"/>\n";
}

int OfflineCommunicator::readInternal(char*, int, int) {
    HALVANE_THROW(DeviceNotConnectedException, L"The device is offline");
}

void OfflineCommunicator::writeInternal(const char*, int) {
    HALVANE_THROW(DeviceNotConnectedException, L"The device is offline");
}

void OfflineCommunicator::connectInternal() {}

void OfflineCommunicator::disconnectInternal() {}

void OfflineCommunicator::toXmlInternal(std::wostream&, int) const {}
