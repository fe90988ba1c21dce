#pragma once

#include "Communicator/Export.h"
#include "Common/HalvaneException.h"
#include <string>
#include <vector>

/// A failure talking to a device: the link cannot be made, broke, or an answer is missing.
/// It carries the source file and line of the throw (HALVANE_THROW) and a wide message.
class PLATFORMCOMMUNICATOR_EXPORT DeviceException : public HalvaneException {
public:
    DeviceException(const char* file, int line, const std::wstring& message);
    explicit DeviceException(const std::wstring& message);
    DeviceException(const DeviceException&) = default;
    DeviceException& operator=(const DeviceException&) = default;
    ~DeviceException() override;

    /// The warning shown when projectors lost their connection: a first line, then each name
    /// on a line of its own.
    static std::wstring DEVICE_LOST_CONNECTION_WARNING(const std::vector<std::wstring>& projectorNames);
};

/// An answer did not arrive in time.
class PLATFORMCOMMUNICATOR_EXPORT DeviceTimedOutException : public DeviceException {
public:
    using DeviceException::DeviceException;
    ~DeviceTimedOutException() override;
};

/// There is no link: it could not be made, or the peer closed it.
class PLATFORMCOMMUNICATOR_EXPORT DeviceNotConnectedException : public DeviceException {
public:
    using DeviceException::DeviceException;
    ~DeviceNotConnectedException() override;
};

/// The peer reset the link.
class PLATFORMCOMMUNICATOR_EXPORT DeviceConnectResetException : public DeviceException {
public:
    using DeviceException::DeviceException;
    ~DeviceConnectResetException() override;
};

/// Bytes could not be written.
class PLATFORMCOMMUNICATOR_EXPORT DeviceWriteFailedException : public DeviceException {
public:
    using DeviceException::DeviceException;
    ~DeviceWriteFailedException() override;
};

/// The device cannot do what was asked: "Not implemented".
class PLATFORMCOMMUNICATOR_EXPORT NotImplementedException : public DeviceException {
public:
    NotImplementedException();
    NotImplementedException(const char* file, int line);
    ~NotImplementedException() override;
};
