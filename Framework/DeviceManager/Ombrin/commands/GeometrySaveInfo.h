#pragma once

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include <cstdint>
#include <memory>
#include <string>

namespace Halvane::DeviceFramework2 {

/// What one kind of geometry ("warp", "blendW") last set on a projector is called and whether
/// a save of it into a memory location runs. Not locked: its owner uses it from the thread that
/// runs its commands, one at a time.
struct OmbrinDevice::GeometrySaveInfo {
    static constexpr std::int32_t kSetNotSaved = 0;
    static constexpr std::int32_t kSaving = 1;
    static constexpr std::int32_t kIdle = 2;

    std::int32_t state = kIdle;
    std::string lastSetName;   // the upload's identifier
    std::string geometryType;  // sent as "type"
    std::shared_ptr<Jaydev::JsonInterpreter> interpreter;
    std::string deviceName;  // UTF-8, for log lines only

    /// Idle, nothing set, for that device, kind and interpreter.
    void reset(const std::string& name, const std::string& type, std::shared_ptr<Jaydev::JsonInterpreter> json);
    /// After a successful upload: `name` is set and not saved.
    void setLastSet(const std::string& name);
};

}  // namespace Halvane::DeviceFramework2
