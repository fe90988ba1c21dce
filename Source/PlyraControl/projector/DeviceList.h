#pragma once

#include "Device/AnyTidyPtr.h"
#include <vector>

namespace Halvane::DeviceFramework2::Device {
class AbstractDevice;
}

namespace PlyraControl {

/// Devices handed to the control library; each entry keeps its device alive as its owner
/// chose (or not at all), and an entry may be empty.
using DeviceList =
    std::vector<Halvane::DeviceFramework2::Device::any_tidy_ptr<Halvane::DeviceFramework2::Device::AbstractDevice>>;

}  // namespace PlyraControl
