#include "Communicator/TessalyCommunicator.h"

#include "Communicator/DeviceException.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"

std::string TessalyDmxTag::toString() const {
    return std::to_string(site) + "." + std::to_string(device);
}

std::wstring TessalyDmxTag::toWString() const {
    return Common::utf8ToWide(toString());
}

std::wstring TessalyConnectionInfo::type() {
    return L"TESSALY";
}

std::wstring TessalyConnectionInfo::typeDes() {
    return L"Tessaly Output";
}

std::wstring TessalyConnectionInfo::locationDesc() const {
    return address + L"/" + std::to_wstring(domain) + L"/" + tag.toWString();
}

std::wstring TessalyConnectionInfo::toXmlString() const {
    return L"<connection type=\"" + type() + L"\" address=\"" + Common::Xml::escape(std::wstring_view(address)) +
           L"\" domain=\"" + std::to_wstring(domain) + L"\" site=\"" + std::to_wstring(tag.site) + L"\" device=\"" +
           std::to_wstring(tag.device) + L"\"/>";
}

TessalyCommunicator::TessalyCommunicator(TessalyConnectionInfo info) : m_info(std::move(info)) {}

TessalyCommunicator::~TessalyCommunicator() {
    disconnect();
}

std::wstring TessalyCommunicator::getType() const {
    return TessalyConnectionInfo::type();
}

std::wstring TessalyCommunicator::getTypeDes() const {
    return TessalyConnectionInfo::typeDes();
}

std::wstring TessalyCommunicator::getLocationDes() const {
    return m_info.locationDesc();
}

void TessalyCommunicator::toXml(std::wostream& out, int indent) const {
    out << tabs(indent) << m_info.toXmlString() << L"\n";
}

int TessalyCommunicator::readInternal(char*, int, int) {
    HALVANE_THROW(DeviceException, L"TessalyCommunicator has no byte stream");
}

void TessalyCommunicator::writeInternal(const char*, int) {
    HALVANE_THROW(DeviceException, L"TessalyCommunicator has no byte stream");
}

void TessalyCommunicator::connectInternal() {}

void TessalyCommunicator::disconnectInternal() {}

void TessalyCommunicator::toXmlInternal(std::wostream&, int) const {}
