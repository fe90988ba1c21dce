#pragma once

#include "PlyraControl/PlyraException.h"
#include "DeviceHub/Device.h"
#include "Common/Utf.h"
#include <log4cxx/logger.h>

namespace PlyraControl {

/// The device's interface of that class, or null.
template <class Interface>
Interface* interfaceOf(Device& device) {
    return dynamic_cast<Interface*>(device.getInterface(Interface::interfaceTypeName));
}

/// The device's interface of that class; without it, a warning on `log` and PlyraException
/// kind 5, so that nothing is sent to a device that cannot take it.
template <class Interface>
Interface& requireInterface(Device& device, const char* operation, const log4cxx::LoggerPtr& log) {
    Interface* found = interfaceOf<Interface>(device);
    if (!found) {
        LOG4CXX_WARN(log, operation << ": the device " << Common::wideToUtf8(device.getUID()) << " has no "
                                    << Common::wideToUtf8(Interface::interfaceTypeName));
        PLYRA_THROW(PlyraException::InvalidArgument, L"");
    }
    return *found;
}

}  // namespace PlyraControl
