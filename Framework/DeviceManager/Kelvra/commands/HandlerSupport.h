#pragma once

#include "Device/BaseDevice.h"
#include "Device/Cmd.h"
#include "Device/CmdCast.h"
#include "Device/Exceptions.h"
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

// The handlers of the device's command table: each adapts a command of one class to a typed
// operation of the device, called with the class's readable type name, and reports the outcome
// through the caller's callbacks. They keep no state; they run on the thread that runs the command.
namespace Halvane::KelvraDevice::Commands {

namespace D2 = DeviceFramework2::Device;

/// The readable name of the command class C ("Halvane::DeviceFramework2::Device::GetModel"),
/// made once.
template <class C>
const std::string& cmdClassName() {
    static const std::string name = D2::cmdTypeName(C());
    return name;
}

using D2::expectCmd;

/// Runs `execute` with the type name of C. A failure of the DeviceException family goes to the
/// failure callback when there is one (the command is then returned); without one it leaves. Any
/// other exception leaves with no callback called. On success the success callback hears of it.
template <class C, class Execute>
std::shared_ptr<D2::Cmd> notifyCmd(std::shared_ptr<D2::Cmd> cmd, const D2::CmdResultCallbacks& callbacks,
                                   Execute&& execute) {
    try {
        execute(cmdClassName<C>());
    } catch (const D2::Exceptions::DeviceException& e) {
        if (!callbacks.failure)
            throw;
        callbacks.failure(cmd, e);
        return cmd;
    }
    if (callbacks.success)
        callbacks.success(cmd);
    return cmd;
}

/// A get command: `impl(name, T&)` fills a fresh value, which becomes the result.
template <class C, class Impl>
D2::BaseDevice::Handler getHandler(Impl impl) {
    return [impl](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
        return notifyCmd<C>(cmd, callbacks, [&](const std::string& name) {
            C& typed = expectCmd<C>(cmd);
            typename C::ResultType value{};
            impl(name, value);
            typed.setResult(std::move(value));
        });
    };
}

/// A set command: `impl(name, value)` gets a copy of the command's value.
template <class C, class Impl>
D2::BaseDevice::Handler setHandler(Impl impl) {
    return [impl](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
        return notifyCmd<C>(cmd, callbacks, [&](const std::string& name) {
            const C& typed = expectCmd<C>(cmd);
            impl(name, std::decay_t<decltype(typed.getValue())>(typed.getValue()));
        });
    };
}

/// A get command with a parameter: `impl(name, R&, parameter)`.
template <class C, class Impl>
D2::BaseDevice::Handler getWithParameterHandler(Impl impl) {
    return [impl](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
        return notifyCmd<C>(cmd, callbacks, [&](const std::string& name) {
            C& typed = expectCmd<C>(cmd);
            auto parameter = typed.getParameter();
            typename C::ResultType value{};
            impl(name, value, std::move(parameter));
            typed.setResult(std::move(value));
        });
    };
}

/// A plain command: `impl(name)`.
template <class C, class Impl>
D2::BaseDevice::Handler runHandler(Impl impl) {
    return [impl](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks callbacks) {
        return notifyCmd<C>(cmd, callbacks, [&](const std::string& name) {
            expectCmd<C>(cmd);
            impl(name);
        });
    };
}

}  // namespace Halvane::KelvraDevice::Commands
