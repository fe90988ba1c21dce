#pragma once

#include "Communicator/Communicator.h"
#include "Communicator/Export.h"
#include <memory>
#include <string>

/// The communicator of a device that cannot be reached. It keeps the device's last real
/// communicator (it may be null) so that its location is still shown and a saved offline
/// device can be rebuilt live later; reads and writes raise DeviceNotConnectedException.
class PLATFORMCOMMUNICATOR_EXPORT OfflineCommunicator : public Communicator {
public:
    static const std::wstring typeName;  // L"OFFLINE"

    /// Takes ownership of `wrapped`, which may be null.
    explicit OfflineCommunicator(Communicator* wrapped);
    ~OfflineCommunicator() override;

    std::wstring getType() const override;
    std::wstring getTypeDes() const override;
    /// The wrapped communicator's location, else "Offline".
    std::wstring getLocationDes() const override;
    /// Does nothing: there is no link to make.
    void connect() override;
    /// The wrapped communicator's element, else <connection type="OFFLINE"/>.
    void toXml(std::wostream& out, int indent) const override;

    const Communicator* getWrapped() const { return m_wrapped.get(); }

protected:
    int readInternal(char* buffer, int max, int timeoutMs) override;
    void writeInternal(const char* data, int length) override;
    void connectInternal() override;
    void disconnectInternal() override;
    void toXmlInternal(std::wostream& out, int indent) const override;

private:
    std::unique_ptr<Communicator> m_wrapped;
};
