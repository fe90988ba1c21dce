#include "Device/AbstractDevice.h"

namespace Halvane::DeviceFramework2::Device {

AbstractDevice::~AbstractDevice() = default;

}  // namespace Halvane::DeviceFramework2::Device
