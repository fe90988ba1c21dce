#pragma once

#include "Device/Cmd.h"
#include "Device/Values.h"
#include <cstdint>
#include <string>
#include <vector>

// The device-wide commands: identity, power, shutter and the built-in test patterns.
// Texts are UTF-8.
namespace Halvane::DeviceFramework2::Device {

class GetUid : public GetCmd<std::string> {};
class GetIpAddress : public GetCmd<std::string> {};
class GetModel : public GetCmd<std::string> {};
class GetFirmware : public GetCmd<std::string> {};
class GetHostName : public GetCmd<std::string> {};
class GetMacAddress : public GetCmd<std::string> {};

/// The name the device gives itself, where it has one.
class GetExternalName : public GetCmd<std::string> {};
class SetExternalName : public SetCmd<std::string> {
public:
    using SetCmd::SetCmd;
};

class GetNativeResolutionWidth : public GetCmd<int32_t> {};
class GetNativeResolutionHeight : public GetCmd<int32_t> {};
class GetNativeResolution : public GetCmd<::Resolution> {};

class GetAlive : public GetCmd<bool> {};
class IsOffline : public GetCmd<bool> {};

class GetEPowerState : public GetCmd<EPowerState> {};
class SetEPowerState : public SetCmd<EPowerState> {
public:
    using SetCmd::SetCmd;
};

/// true: the shutter is closed.
class GetShutter : public GetCmd<bool> {};
class SetShutter : public SetCmd<bool> {
public:
    using SetCmd::SetCmd;
};

/// The built-in test patterns (number, name) and the one shown.
class GetITPList : public GetCmd<std::vector<IndexedItem>> {};
class GetActiveITPIndex : public GetCmd<int> {};
class SetActiveITPIndex : public SetCmd<int> {
public:
    using SetCmd::SetCmd;
};

}  // namespace Halvane::DeviceFramework2::Device
