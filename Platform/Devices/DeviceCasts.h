#pragma once

#include "Devices/Export.h"

class Device;

namespace Halvane::DeviceFramework2::Device {

class AbstractDevice;

/// The first-generation side of a device; null for devices that have none (or for null).
PLATFORMDEVICES_EXPORT ::Device* deprecatedDeviceFromAbstractDevice(AbstractDevice* device);
/// The second-generation side of a device; null for devices that have none (or for null).
PLATFORMDEVICES_EXPORT AbstractDevice* abstractDeviceFromDevice(::Device* device);

}  // namespace Halvane::DeviceFramework2::Device
