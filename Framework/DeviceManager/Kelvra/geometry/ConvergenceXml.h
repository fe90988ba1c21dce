#pragma once

#include "DeviceManager/Kelvra/Export.h"
#include "Device/Commands/Geometry.h"
#include <string>

// The projector's convergence measurement file: for each image corner the nominal position and
// where the red, green and blue images put it. No state; safe from any thread.
namespace Halvane::KelvraDevice {

/// The XML of a convergence warp: three warps of four control points each, in the corner order
/// top left, top right, bottom left, bottom right, each point's source the centre of its corner
/// pixel exactly. Every coordinate is written as its value minus 0.5 with six decimals. Raises
/// DeviceException "Expected the warps to have exactly 4 control points." or "Expected the
/// control points to me in the center of the corner pixels" for other warps.
KELVRADEVICE_EXPORT std::string generateXmlConvergenceWarp(
    const DeviceFramework2::Device::Geometry::ConvergenceWarpParameters& parameters);

}  // namespace Halvane::KelvraDevice
