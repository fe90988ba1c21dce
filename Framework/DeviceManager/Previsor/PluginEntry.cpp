// The entry points the device manager looks up in the plug-in.
#include "DeviceManager/Previsor/device/PrevisorType.h"

#include "DeviceHub/PluginEntry.h"

HVL_PLUGIN_EXPORT int hvl_initialize_device_plugin(int interfaceVersion) {
    if (interfaceVersion != 1)
        return -1;
    initializePrevisor();
    return 0;
}

HVL_PLUGIN_EXPORT void hvl_uninitialize_device_plugin() {}
