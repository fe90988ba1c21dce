/*
 * Runs the exchanges of a communicator under one recursive lock and leaves the transport work to
 * the Internal methods of the derived class. Reads and writes connect on demand, and a
 * DeviceException during either drops the link before it is passed on.
 */
#include "Communicator/Communicator.h"

#include "Communicator/DeviceException.h"
#include "Common/XmlText.h"

#include <sstream>

Communicator::Communicator() = default;
Communicator::~Communicator() = default;

std::wstring Communicator::getProtocolType() const {
    return std::wstring();
}

std::wstring Communicator::getTypeDes() const {
    return getType();
}

void Communicator::reset() {
    std::lock_guard<std::recursive_mutex> lock(m_exchange);
    disconnect();
}

void Communicator::connect() {
    // The lock must be recursive because readBytes and writeBytes already hold it when they call
    // this.
    std::lock_guard<std::recursive_mutex> lock(m_exchange);
    if (m_connected)
        return;
    connectInternal();
    // Set only after connectInternal returns, so a failed attempt leaves the state disconnected.
    m_connected = true;
}

int Communicator::readBytes(char* buffer, int max, int, int timeoutMs) {
    std::lock_guard<std::recursive_mutex> lock(m_exchange);
    connect();
    try {
        const int count = readInternal(buffer, max, timeoutMs);
        // A count of zero or less is reported as -1, so callers have one value for no data.
        return count > 0 ? count : -1;
    } catch (const DeviceException&) {
        disconnect();  // the next exchange connects again
        throw;
    }
}

void Communicator::writeBytes(const char* data, int length, bool, int) {
    std::lock_guard<std::recursive_mutex> lock(m_exchange);
    connect();
    // Tested after connect, so an empty write still opens the link.
    if (length <= 0)
        return;
    try {
        writeInternal(data, length);
    } catch (const DeviceException&) {
        disconnect();
        throw;
    }
}

void Communicator::toXml(std::wostream& out, int indent) const {
    out << tabs(indent) << L"<connection type=\"" << Common::Xml::escape(std::wstring_view(getType())) << L"\">\n";
    toXmlInternal(out, indent + 1);
    out << tabs(indent) << L"</connection>\n";
}

bool Communicator::isConnected() const {
    return m_connected;
}

std::recursive_mutex& Communicator::exchangeLock() const {
    return m_exchange;
}

std::wstring Communicator::toXmlText() const {
    std::wostringstream out;
    toXml(out, 0);
    return out.str();
}

std::wstring Communicator::tabs(int indent) {
    return std::wstring(indent > 0 ? static_cast<size_t>(indent) : 0, L'\t');
}

void Communicator::disconnect() noexcept {
    std::lock_guard<std::recursive_mutex> lock(m_exchange);
    // exchange clears the flag and tells whether it was set, so disconnectInternal runs once per
    // connection and repeated calls do nothing.
    if (m_connected.exchange(false))
        disconnectInternal();
}
