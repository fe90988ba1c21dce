#pragma once

#include "DeviceManager/Ombrin/device/OmbrinCreationTable.h"

namespace Ombrin {

/// Fills the rows of the interfaces that draw through the device's sprite processor.
void addPatternCreators(CreationTable& table);

}  // namespace Ombrin
