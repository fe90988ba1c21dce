#pragma once

class DeviceType;

// What the main window library looks up in the plug-in beside the device plug-in entries: the
// media-server device type, which it registers itself where it wants it. C linkage, so that the
// library finds it by the name written here.
extern "C" {
/// "hvl_tessaly_device_type": the plug-in's one media-server type ("Vexa"); it lives as long as
/// the plug-in stays loaded.
typedef const DeviceType* (*hvl_tessaly_device_type_fn)();
}
