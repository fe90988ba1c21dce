#pragma once

#include "DeviceManager/Ombrin/device/OmbrinCreationTable.h"

namespace Ombrin {

/// Fills the rows of the feature interfaces of this folder: colour, control, on-screen
/// display, dynamic status, status, language, lens and relative lens, each made from the
/// device and its interpreter.
void addFeatureCreators(CreationTable& table);

}  // namespace Ombrin
