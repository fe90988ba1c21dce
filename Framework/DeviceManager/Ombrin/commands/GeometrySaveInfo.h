#pragma once

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Halvane::DeviceFramework2 {

/// What one kind of geometry ("warp", "blendW") last set on a projector is called and whether
/// a save of it into a memory location runs.
///
/// Thread rule: any thread may call every operation (uploads, saves and their progress polls
/// come from their callers' threads). One mutex guards every field and is held through the
/// exchange of a save or a progress question with the projector, so the state moves one step
/// at a time: a set or a second save during an exchange waits for its answer.
struct OmbrinDevice::GeometrySaveInfo {
    static constexpr std::int32_t kSetNotSaved = 0;
    static constexpr std::int32_t kSaving = 1;
    static constexpr std::int32_t kIdle = 2;

    /// Idle, nothing set, for that device (UTF-8, for log lines only), kind (sent as "type")
    /// and interpreter.
    void reset(const std::string& name, const std::string& type, std::shared_ptr<Jaydev::JsonInterpreter> json);
    /// After a successful upload: `name` (the upload's identifier) is set and not saved.
    void setLastSet(const std::string& name);
    /// kSetNotSaved, kSaving or kIdle.
    std::int32_t currentState() const;

private:
    friend class OmbrinDevice;  // its save commands' steps run on the fields under the lock

    mutable std::mutex m_mutex;  // guards every field below
    std::int32_t m_state = kIdle;
    std::string m_lastSetName;
    std::string m_geometryType;
    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    std::string m_deviceName;
};

}  // namespace Halvane::DeviceFramework2
