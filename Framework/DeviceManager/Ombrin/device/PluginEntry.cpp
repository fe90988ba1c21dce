// The entry points the device manager looks up in the plug-in.
#include "DeviceManager/Ombrin/device/OmbrinDeviceType.h"
#include "DeviceManager/Ombrin/device/QXRProjectorType.h"

#include "DeviceHub/PluginEntry.h"

HVL_PLUGIN_EXPORT int hvl_initialize_device_plugin(int interfaceVersion) {
    if (interfaceVersion != 1)
        return -1;
    initializeOmbrin();
    return 0;
}

// The web-service projectors' connections close here, while the process still runs: their
// transport threads must not outlive what the end of the process frees.
HVL_PLUGIN_EXPORT void hvl_uninitialize_device_plugin() {
    try {
        releaseQXRProjectorConnections();
    } catch (...) {
        // nothing may leave the plug-in; the process is ending anyway
    }
}
