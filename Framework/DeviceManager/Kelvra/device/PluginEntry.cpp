// The entry points the device manager looks up in the plug-in. The family registers no device
// type: its devices are made and connected by their owners.
#include "DeviceHub/PluginEntry.h"

HVL_PLUGIN_EXPORT int hvl_initialize_device_plugin(int interfaceVersion) {
    return interfaceVersion == 1 ? 0 : -1;
}

HVL_PLUGIN_EXPORT void hvl_uninitialize_device_plugin() {}
