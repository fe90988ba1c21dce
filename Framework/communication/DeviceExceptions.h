#pragma once

#include "communication/Export.h"
#include <stdexcept>
#include <string>

namespace Halvane {
namespace DeviceFramework2 {
namespace Communication {
namespace Exceptions {

/// A failed exchange with a device over the TCP client.
class DEVICELINK_EXPORT DeviceException : public std::runtime_error {
public:
    explicit DeviceException(const std::string& message);
    ~DeviceException() override;
    const char* what() const noexcept override;

private:
    std::string m_message;
};

class DEVICELINK_EXPORT DeviceNotConnectedException : public DeviceException {
public:
    explicit DeviceNotConnectedException(const std::string& message = "Device Not Connected");
    ~DeviceNotConnectedException() override;
};

class DEVICELINK_EXPORT DeviceWriteFailedException : public DeviceException {
public:
    explicit DeviceWriteFailedException(const std::string& message = "Failed to write to device");
    ~DeviceWriteFailedException() override;
};

}  // namespace Exceptions
}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane
