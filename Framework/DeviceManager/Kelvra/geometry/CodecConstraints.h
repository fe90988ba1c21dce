#pragma once

#include "DeviceManager/Kelvra/Export.h"
#include "DeviceManager/Ombrin/codec/Vento4Codec.h"
#include "devflags/DeveloperSettings.h"
#include <string>

// The limits the projector codec encodes a warp within, by the projector's model. The models
// that take the codec's own limits are configuration: `names=` of the [CodecModels] section of
// KelvraDevice.ini, separated by commas, read at each lookup; every other model (none listed:
// all) takes the fallback limits. Safe from any thread.
namespace Halvane::KelvraDevice {

/// Whether warps are encoded with the codec's updated horizontal encoding; read at each encode.
inline const DeveloperSettings::Boolean useUpdatedWarpHorizontalEncoding("useUpdatedWarpHorizontalEncoding");

/// The limits for `model`, compared whole and byte for byte: a listed model gets (128, 4095, 0,
/// 0.0), any other (244, 4095, 0, 3.1). The values live for the process.
KELVRADEVICE_EXPORT const Vento4CodecLib::Constraints& getConstraintsForModel(const std::string& model);

}  // namespace Halvane::KelvraDevice
