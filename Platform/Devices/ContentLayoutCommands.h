#pragma once

#include "Devices/PointOfView.h"
#include "Device/Cmd.h"
#include "Device/Commands/ContentLayout.h"

// The point-of-view commands of media-server outputs; beside the planar viewport commands, here
// because the point of view is a record of this library.
namespace Halvane::DeviceFramework2::ContentLayoutCommands {

class GetPointOfView : public Device::GetCmd<PointOfView> {};
class SetPointOfView : public Device::SetCmd<PointOfView> {
public:
    using SetCmd::SetCmd;
};

}  // namespace Halvane::DeviceFramework2::ContentLayoutCommands
