#include "DeviceManager/Kelvra/device/KelvraExceptions.h"

namespace Halvane::KelvraDevice {

namespace {

std::string orEmpty(const char* c) {
    return c ? std::string(c) : std::string();
}

}  // namespace

std::string formatExceptionLocation(const char* file, int line, const char* operation, const std::string& context) {
    return orEmpty(file) + "@" + std::to_string(line) + " - " + orEmpty(operation) + "(" + context + ")";
}

std::string formatResultCode(const LibKelvra::CResultCode& code) {
    return "ResultCode(" + std::to_string(code.toInt()) + ") - " + orEmpty(code.message());
}

HalvaneKelvraDeviceException::HalvaneKelvraDeviceException(const char* file, int line, const char* operation,
                                                           const std::string& context, const std::string& message)
    : DeviceException(formatExceptionLocation(file, line, operation, context) + " - " + message) {}

HalvaneKelvraDeviceException::HalvaneKelvraDeviceException(const char* file, int line, const char* operation,
                                                           const std::string& context,
                                                           const LibKelvra::CResultCode& code)
    : HalvaneKelvraDeviceException(file, line, operation, context, formatResultCode(code)) {}

HalvaneKelvraDeviceException::~HalvaneKelvraDeviceException() = default;

WrappedLibKelvraException::WrappedLibKelvraException(const char* file, int line, const char* operation,
                                                     const std::string& context, const char* error)
    : DeviceException(formatExceptionLocation(file, line, operation, context) +
                      " - libkelvra exception: " + orEmpty(error)) {}

WrappedLibKelvraException::~WrappedLibKelvraException() = default;

}  // namespace Halvane::KelvraDevice
