#pragma once

#include "Testing/Export.h"
#include "Device/BaseDevice.h"
#include <functional>
#include <memory>
#include <type_traits>

namespace PlatformTesting {

/// A bare second-generation device whose handlers the test adds: addCmdHandler<C>(f) files a
/// handler of command class C, where f takes the command as C& (and the callbacks, when it
/// wants them). Unregistered commands raise CommandNotSupportedException as on any device.
/// Handlers may be added while other threads run commands (the table has its own lock).
class PLATFORMTESTING_EXPORT FakeBaseDevice : public Halvane::DeviceFramework2::Device::BaseDevice {
public:
    FakeBaseDevice();
    ~FakeBaseDevice() override;

    using BaseDevice::addCmdHandler;
    using BaseDevice::removeCmdHandler;

    /// Files `f` for commands of class C; false, and nothing changes, when C has a handler.
    template <class C, class F>
    bool addCmdHandler(F f) {
        namespace D = Halvane::DeviceFramework2::Device;
        return BaseDevice::addCmdHandler<C>(
            [f = std::move(f)](std::shared_ptr<D::Cmd> cmd,
                               D::CmdResultCallbacks callbacks) -> std::shared_ptr<D::Cmd> {
                auto typed = std::dynamic_pointer_cast<C>(cmd);
                if (!typed)
                    throw D::Exceptions::IncorrectCommandTypeException(*cmd);
                if constexpr (std::is_invocable_v<F&, C&, D::CmdResultCallbacks&>)
                    f(*typed, callbacks);
                else
                    f(*typed);
                return cmd;
            });
    }
};

}  // namespace PlatformTesting
