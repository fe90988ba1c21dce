#pragma once

#include "DeviceManager/Ombrin/device/OmbrinCreationTable.h"

namespace Ombrin {

/// Fills the rows of the interfaces that send geometry and images over HTTP (warp, blending,
/// black level, uploaded test pattern), each made from the device and its interpreter, and the
/// device's own warp implementation on the same interpreter.
void addGeometryCreators(CreationTable& table);

}  // namespace Ombrin
