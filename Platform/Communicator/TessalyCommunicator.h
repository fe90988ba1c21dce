#pragma once

#include "Communicator/Communicator.h"
#include "Communicator/Export.h"
#include <cstdint>
#include <string>

/// The DMX address of a media-server output: site and device.
struct PLATFORMCOMMUNICATOR_EXPORT TessalyDmxTag {
    int32_t site = 0;
    int32_t device = 0;

    /// "site.device".
    std::string toString() const;
    std::wstring toWString() const;
};

/// Where a media-server output is: server address, domain and DMX tag.
struct PLATFORMCOMMUNICATOR_EXPORT TessalyConnectionInfo {
    std::wstring address;
    int32_t domain = 0;
    TessalyDmxTag tag;

    static std::wstring type();     // L"TESSALY"
    static std::wstring typeDes();  // L"Tessaly Output"
    /// "address/domain/site.device".
    std::wstring locationDesc() const;
    /// <connection type="TESSALY" address="…" domain="…" site="…" device="…"/>
    std::wstring toXmlString() const;
};

/// The communicator of a media-server output. It carries the output's record only: the device
/// talks to the server through its own channel, so reads and writes raise DeviceException.
class PLATFORMCOMMUNICATOR_EXPORT TessalyCommunicator : public Communicator {
public:
    explicit TessalyCommunicator(TessalyConnectionInfo info);
    ~TessalyCommunicator() override;

    std::wstring getType() const override;
    std::wstring getTypeDes() const override;
    std::wstring getLocationDes() const override;
    void toXml(std::wostream& out, int indent) const override;

    const TessalyConnectionInfo& getInfo() const { return m_info; }

protected:
    int readInternal(char* buffer, int max, int timeoutMs) override;
    void writeInternal(const char* data, int length) override;
    void connectInternal() override;
    void disconnectInternal() override;
    void toXmlInternal(std::wostream& out, int indent) const override;

private:
    const TessalyConnectionInfo m_info;
};
