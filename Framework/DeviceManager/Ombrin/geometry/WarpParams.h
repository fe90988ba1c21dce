#pragma once

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "Device/Commands/Geometry.h"
#include <cstdint>

namespace Halvane::DeviceFramework2 {

/// A warp on its way from an encoder to the sender: the encode result (the bytes to upload
/// first, so the record is handed out as the warp encode commands' result; `params.name` is
/// the geometry's name, `status` 0 as made, 1 nothing encoded, 2 encoded) and the projector
/// memory location it goes to. A plain value: copies are deep.
struct OmbrinDevice::WarpParams : public Halvane::DeviceFramework2::Device::Geometry::WarpEncodeResult {
    static constexpr std::int32_t kNotEncoded = 1;
    static constexpr std::int32_t kEncoded = 2;

    std::int32_t idx = 0;  // the memory location, sent as "idx"
};

}  // namespace Halvane::DeviceFramework2
