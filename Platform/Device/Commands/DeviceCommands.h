#pragma once

#include "Device/Cmd.h"
#include "Device/Values.h"
#include <cstdint>
#include <string>
#include <vector>

// The device-wide commands: identity, power, shutter, lens, the built-in test patterns,
// structured light, frame timing, synchronised execution and the on-screen display.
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

class GetLampPowerState : public GetCmd<EPowerState> {};
class SetLampPowerState : public SetCmd<EPowerState> {
public:
    using SetCmd::SetCmd;
};

class SetLensFocus : public SetCmd<int> {
public:
    using SetCmd::SetCmd;
};
class GetLensFocus : public GetCmd<int> {};
class GetLensFocusProperties : public GetCmd<FocusSettings> {};

/// The lens settings file in use, and storing or loading one by name.
class GetLensActiveFile : public GetCmd<std::string> {};
class LensSaveFile : public SetCmd<std::string> {
public:
    using SetCmd::SetCmd;
};
class SetLensFile : public SetCmd<std::string> {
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

/// Subliminal structured light.
class GetSSLEnabledState : public GetCmd<bool> {};
class GetSSLRunningState : public GetCmd<bool> {};
class SetEnableSSL : public SetCmd<SSLEnableParameters> {
public:
    using SetCmd::SetCmd;
};
class DoSSLCameraTriggerBlack2Black : public RunCmd {};
class SetSSLCameraFps : public SetCmd<int> {
public:
    using SetCmd::SetCmd;
};
class SetSSLAttachedCameraTriggerAdvanceUs : public SetCmd<int> {
public:
    using SetCmd::SetCmd;
};

/// Frame timing.
class GetFrameDelay : public GetCmd<int> {};
class GetITPFps : public GetCmd<int> {};
class SetITPFps : public SetCmd<int> {
public:
    using SetCmd::SetCmd;
};
class GetOutputFps : public GetCmd<double> {};

class SetTimingProfileCollector : public SetCmd<TimingProfileCallback> {
public:
    using SetCmd::SetCmd;
};
class SetTimingProfileEmulator : public SetCmd<TimingProfileCallback> {
public:
    using SetCmd::SetCmd;
};

/// Commands run together on several devices: queue them, prepare the master, run on the
/// slaves, read the outcome.
class RunSyncQueueRequests : public SetCmd<SyncQueueRequestsParameters> {
public:
    using SetCmd::SetCmd;
};
class DoSyncClearQueuedRequests : public RunCmd {};
class RunSyncPrepareToExecute : public SetCmd<SyncPrepareToExecuteParameters> {
public:
    using SetCmd::SetCmd;
};
class RunSyncExecute : public SetCmd<SyncExecuteParameters> {
public:
    using SetCmd::SetCmd;
};
class GetSyncExecutionResult : public GetCmd<std::string> {};

/// Shows or hides the on-screen display.
class SetOsd : public SetCmd<bool> {
public:
    using SetCmd::SetCmd;
};

}  // namespace Halvane::DeviceFramework2::Device
