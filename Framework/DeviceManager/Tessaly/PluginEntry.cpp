// The entry points the device manager and the main window library look up in the plug-in. The
// plug-in registers no device type of its own: the main program registers the media-server type
// where it wants it. The entry starts the media-server discovery.
#include "DeviceManager/Tessaly/TessalyEntry.h"
#include "DeviceManager/Tessaly/device/TessalyDevice.h"
#include "DeviceManager/Tessaly/discovery/TessalyListener.h"
#include "DeviceManager/Tessaly/plugin/TessalyLoggers.h"
#include "Common/Utf.h"
#include "DeviceHub/DeviceType.h"
#include "DeviceHub/PluginEntry.h"
#include <log4cxx/logger.h>
#include <type_traits>

HVL_PLUGIN_EXPORT int hvl_initialize_device_plugin(int interfaceVersion) {
    if (interfaceVersion != 1)
        return -1;
    const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger(TessalyLoggers::deviceLoggerName);
    LOG4CXX_INFO(logger, "Tessaly device plugin loaded, device type "
                             << Common::wideToUtf8(Halvane::TessalyDevice::getDeviceType().getName())
                             << " not registered.");
    TessalyListener::start();
    return 0;
}

HVL_PLUGIN_EXPORT void hvl_uninitialize_device_plugin() {}

HVL_PLUGIN_EXPORT const DeviceType* hvl_tessaly_device_type() {
    return &Halvane::TessalyDevice::getDeviceType();
}

static_assert(std::is_same_v<decltype(&hvl_tessaly_device_type), hvl_tessaly_device_type_fn>);
