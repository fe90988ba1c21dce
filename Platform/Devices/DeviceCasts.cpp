#include "Devices/DeviceCasts.h"

#include "DeviceHub/Device.h"
#include "Device/AbstractDevice.h"

namespace Halvane::DeviceFramework2::Device {

::Device* deprecatedDeviceFromAbstractDevice(AbstractDevice* device) {
    return dynamic_cast<::Device*>(device);
}

AbstractDevice* abstractDeviceFromDevice(::Device* device) {
    return dynamic_cast<AbstractDevice*>(device);
}

}  // namespace Halvane::DeviceFramework2::Device
