#include "discovery/DeviceFinderExceptions.h"

namespace Halvane {
namespace DeviceFramework2 {
namespace Discovery {
namespace Exceptions {

HalvaneDeviceFinderException::HalvaneDeviceFinderException(const std::string& message)
    : std::runtime_error(message), m_message(message) {}
HalvaneDeviceFinderException::~HalvaneDeviceFinderException() = default;
const char* HalvaneDeviceFinderException::what() const noexcept {
    return m_message.c_str();
}

BonjourBrowserInitException::BonjourBrowserInitException(const std::string& detail)
    : HalvaneDeviceFinderException("Could not initialize the Bonjour browser: " + detail) {}
BonjourBrowserInitException::~BonjourBrowserInitException() = default;

}  // namespace Exceptions
}  // namespace Discovery
}  // namespace DeviceFramework2
}  // namespace Halvane
