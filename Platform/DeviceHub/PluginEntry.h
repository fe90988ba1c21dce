#pragma once

// The entry points of a device plug-in, looked up by name when the device manager loads it.
extern "C" {
/// "hvl_initialize_device_plugin": called once with the interface version 1; 0 keeps the
/// plug-in, any other answer leaves it loaded but unused.
typedef int (*hvl_initialize_device_plugin_fn)(int interfaceVersion);
/// "hvl_uninitialize_device_plugin": called once at shutdown, after every device is gone.
typedef void (*hvl_uninitialize_device_plugin_fn)();
}

#define HVL_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
