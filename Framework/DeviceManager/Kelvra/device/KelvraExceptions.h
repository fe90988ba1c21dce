#pragma once

#include "DeviceManager/Kelvra/Export.h"
#include "DeviceManager/Kelvra/clientapi/ResultCode.h"
#include "Device/Exceptions.h"
#include <string>

// The failures of the family's device: command errors of the device framework whose text names
// where the failure was raised, the operation, the projector's address and the cause. The whole
// text is made once, at construction; a null C text counts as empty.
namespace Halvane::KelvraDevice {

/// "<file>@<line> - <operation>(<context>)".
std::string formatExceptionLocation(const char* file, int line, const char* operation, const std::string& context);
/// "ResultCode(<code as a signed 16-bit number>) - <the code's text>".
std::string formatResultCode(const LibKelvra::CResultCode& code);

/// A failed exchange with the projector, or a refusal of the device.
class KELVRADEVICE_EXPORT HalvaneKelvraDeviceException : public DeviceFramework2::Device::Exceptions::DeviceException {
public:
    /// location + " - " + message.
    HalvaneKelvraDeviceException(const char* file, int line, const char* operation, const std::string& context,
                                 const std::string& message);
    /// location + " - " + the result code's text.
    HalvaneKelvraDeviceException(const char* file, int line, const char* operation, const std::string& context,
                                 const LibKelvra::CResultCode& code);
    HalvaneKelvraDeviceException(const HalvaneKelvraDeviceException&) = default;
    HalvaneKelvraDeviceException& operator=(const HalvaneKelvraDeviceException&) = default;
    ~HalvaneKelvraDeviceException() override;
};

/// An error raised inside the client library: location + " - libkelvra exception: " + its text.
class KELVRADEVICE_EXPORT WrappedLibKelvraException : public DeviceFramework2::Device::Exceptions::DeviceException {
public:
    WrappedLibKelvraException(const char* file, int line, const char* operation, const std::string& context,
                              const char* error);
    WrappedLibKelvraException(const WrappedLibKelvraException&) = default;
    WrappedLibKelvraException& operator=(const WrappedLibKelvraException&) = default;
    ~WrappedLibKelvraException() override;
};

}  // namespace Halvane::KelvraDevice
