#pragma once

#include "discovery/Export.h"
#include <stdexcept>
#include <string>

namespace Halvane {
namespace DeviceFramework2 {
namespace Discovery {
namespace Exceptions {

class DEVICEFINDER_EXPORT HalvaneDeviceFinderException : public std::runtime_error {
public:
    explicit HalvaneDeviceFinderException(const std::string& message);
    ~HalvaneDeviceFinderException() override;
    const char* what() const noexcept override;

private:
    std::string m_message;
};

/// A DNS-SD browse that cannot start: "Could not initialize the Bonjour browser: " + detail.
class DEVICEFINDER_EXPORT BonjourBrowserInitException : public HalvaneDeviceFinderException {
public:
    explicit BonjourBrowserInitException(const std::string& detail);
    ~BonjourBrowserInitException() override;
};

}  // namespace Exceptions
}  // namespace Discovery
}  // namespace DeviceFramework2
}  // namespace Halvane
