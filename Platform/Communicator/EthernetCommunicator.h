#pragma once

#include "Communicator/Communicator.h"
#include "Communicator/Export.h"
#include <string>

/// A TCP link (TCP_NODELAY) to host:port. Connecting waits at most the connect time-out;
/// a write that makes no progress for 10 s raises DeviceWriteFailedException.
/// XML: <connection type="ETHERNET"><address>host</address><port>port</port></connection>.
class PLATFORMCOMMUNICATOR_EXPORT EthernetCommunicator : public Communicator {
public:
    static const std::wstring typeName;  // L"ETHERNET"

    /// `connectTimeoutMs` -1 means 4000 ms.
    EthernetCommunicator(const std::wstring& host, int port, int connectTimeoutMs = -1);
    ~EthernetCommunicator() override;

    std::wstring getType() const override;
    std::wstring getTypeDes() const override;
    /// "host:port".
    std::wstring getLocationDes() const override;

    const std::wstring& getHost() const { return m_host; }
    int getPort() const { return m_port; }
    int getConnectTimeoutMs() const { return m_connectTimeoutMs; }

protected:
    int readInternal(char* buffer, int max, int timeoutMs) override;
    void writeInternal(const char* data, int length) override;
    void connectInternal() override;
    void disconnectInternal() override;
    void toXmlInternal(std::wostream& out, int indent) const override;

private:
    const std::wstring m_host;
    const int m_port;
    const int m_connectTimeoutMs;
    int m_socket = -1;  // guarded by the exchange lock
};
