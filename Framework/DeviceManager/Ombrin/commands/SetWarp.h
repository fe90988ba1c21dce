#pragma once

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/geometry/WarpParams.h"
#include "Device/Cmd.h"

namespace Halvane::DeviceFramework2 {

/// Uploads an encoded warp (a binary codec file, or a JSON mesh signed from geometry 5 on) to
/// the projector and has it shown and stored in the record's memory location. Registered when
/// the sprite engine is version 3 or more; it has no result, so a failed upload is always
/// reported: to the failure callback when one is set, else raised as DeviceException.
class OmbrinDevice::SetWarp : public Halvane::DeviceFramework2::Device::SetCmd<OmbrinDevice::WarpParams> {
public:
    using SetCmd::SetCmd;
};

}  // namespace Halvane::DeviceFramework2
