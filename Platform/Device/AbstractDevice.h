#pragma once

#include "Device/Cmd.h"
#include "Device/Export.h"
#include <future>
#include <memory>

namespace Halvane::DeviceFramework2::Device {

/// What every second-generation device answers: which commands it runs, and running them.
class PLATFORMDEVICE_EXPORT AbstractDevice {
public:
    virtual ~AbstractDevice();
    /// Whether the device has a handler for the command's class; the command's values do not matter.
    virtual bool supports(const Cmd& cmd) const = 0;
    /// Runs the command on a thread of its own; the future yields the command or the failure.
    virtual std::shared_future<std::shared_ptr<Cmd>> execAsync(std::shared_ptr<Cmd> cmd,
                                                               CmdResultCallbacks callbacks) = 0;
    /// Runs the command on the calling thread and returns it with its result; failures are thrown.
    virtual std::shared_ptr<Cmd> execInternal(std::shared_ptr<Cmd> cmd, CmdResultCallbacks callbacks) = 0;
};

}  // namespace Halvane::DeviceFramework2::Device
