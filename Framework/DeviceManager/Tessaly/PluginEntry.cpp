// The entry points the device manager looks up in the plug-in. The plug-in registers no device
// type of its own: the main program registers the media-server type where it wants it.
#include "DeviceHub/PluginEntry.h"

HVL_PLUGIN_EXPORT int hvl_initialize_device_plugin(int interfaceVersion) {
    if (interfaceVersion != 1)
        return -1;
    return 0;
}

HVL_PLUGIN_EXPORT void hvl_uninitialize_device_plugin() {}
