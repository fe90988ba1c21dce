#pragma once

#include "Communicator/Communicator.h"
#include "Communicator/Export.h"
#include <string>

/// A named-pipe link, made as a Unix-domain stream socket at $HALVANE_PIPE_DIR/<Name> (the
/// folder defaults to $XDG_RUNTIME_DIR/halvane-pipes). A leading "\\.\pipe\" is dropped from the
/// name; a name that is empty, holds "/", ".." or a NUL, or whose path does not fit a socket
/// address, raises DeviceNotConnectedException on connecting, before any file is touched.
/// XML: <connection type="NAMEDPIPE"><namedpipe>Name</namedpipe></connection>; the location is
/// the name as given.
class PLATFORMCOMMUNICATOR_EXPORT NamedPipeCommunicator : public Communicator {
public:
    static const std::wstring typeName;  // L"NAMEDPIPE"

    explicit NamedPipeCommunicator(const std::wstring& pipeName);
    ~NamedPipeCommunicator() override;

    std::wstring getType() const override;
    std::wstring getTypeDes() const override;
    std::wstring getLocationDes() const override;

    const std::wstring& getPipeName() const { return m_pipeName; }
    /// The socket path the name stands for; throws DeviceNotConnectedException for a refused name.
    std::string socketPath() const;
    /// The folder the pipes live in.
    static std::string pipeFolder();

protected:
    int readInternal(char* buffer, int max, int timeoutMs) override;
    void writeInternal(const char* data, int length) override;
    void connectInternal() override;
    void disconnectInternal() override;
    void toXmlInternal(std::wostream& out, int indent) const override;

private:
    const std::wstring m_pipeName;
    int m_socket = -1;  // guarded by the exchange lock
};
