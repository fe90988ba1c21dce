#include "communication/DeviceExceptions.h"

namespace Halvane {
namespace DeviceFramework2 {
namespace Communication {
namespace Exceptions {

DeviceException::DeviceException(const std::string& message) : std::runtime_error(message), m_message(message) {}
DeviceException::~DeviceException() = default;
const char* DeviceException::what() const noexcept {
    return m_message.c_str();
}

DeviceNotConnectedException::DeviceNotConnectedException(const std::string& message) : DeviceException(message) {}
DeviceNotConnectedException::~DeviceNotConnectedException() = default;

DeviceWriteFailedException::DeviceWriteFailedException(const std::string& message) : DeviceException(message) {}
DeviceWriteFailedException::~DeviceWriteFailedException() = default;

}  // namespace Exceptions
}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane
