#pragma once

#include "KelvraDevice1/Export.h"

class DeviceType;

namespace Halvane::KelvraDevice {

/// The type under which stored devices of the second family are registered: "KelvraDisabled",
/// version "1.0", category "Projector". It has no locator, so searches find nothing, and its
/// builder makes no device, so stored devices of the family come back as missing. Made once, on
/// first use, from any thread; it lives until the process ends.
KELVRADEVICE1_EXPORT const DeviceType& getDisabledDeviceType();

}  // namespace Halvane::KelvraDevice
