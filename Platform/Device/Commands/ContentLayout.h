#pragma once

#include "Device/Cmd.h"
#include "Device/Values.h"

// The content-layout commands of media-server outputs.
namespace Halvane::DeviceFramework2::ContentLayoutCommands {

class GetPlanarViewport : public Device::GetCmd<PlanarViewport> {};
class SetPlanarViewport : public Device::SetCmd<PlanarViewport> {
public:
    using SetCmd::SetCmd;
};

}  // namespace Halvane::DeviceFramework2::ContentLayoutCommands
