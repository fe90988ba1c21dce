#pragma once

#include "Device/Cmd.h"
#include <string>
#include <vector>

// The family's own commands, for what the device framework's command set lacks: the warp files
// stored on the projector and its internal test patterns. Texts are UTF-8; lists keep their order.
namespace Halvane::KelvraDevice {

/// The warp file whose activation turns warping off (always "Bypass").
class GetWarpDisabledFile : public DeviceFramework2::Device::GetCmd<std::string> {};
/// The warp file active on the projector.
class GetWarpFile : public DeviceFramework2::Device::GetCmd<std::string> {};
/// Makes a stored warp file the active one.
class SetWarpFile : public DeviceFramework2::Device::SetCmd<std::string> {
public:
    using SetCmd::SetCmd;
};
/// Deletes a stored warp file.
class RunDeleteWarpFile : public DeviceFramework2::Device::SetCmd<std::string> {
public:
    using SetCmd::SetCmd;
};
/// The warp files stored on the projector.
class GetWarpFileList : public DeviceFramework2::Device::GetCmd<std::vector<std::string>> {};
/// The file names of the projector's internal test patterns.
class GetInternalTestPatternList : public DeviceFramework2::Device::GetCmd<std::vector<std::string>> {};
/// Shows the internal test pattern of that file name; the empty name shows none.
class SetInternalTestPattern : public DeviceFramework2::Device::SetCmd<std::string> {
public:
    using SetCmd::SetCmd;
};
/// The internal test pattern shown now.
class GetInternalTestPattern : public DeviceFramework2::Device::GetCmd<std::string> {};

}  // namespace Halvane::KelvraDevice
