#pragma once

#include "Device/Cmd.h"
#include "Device/Exceptions.h"
#include <memory>

namespace Halvane::DeviceFramework2::Device {

/// The command as the class C, for a handler filed under C: IncorrectCommandTypeException built
/// from the command when it is of another class, NullPtrException for none.
template <class C>
C& expectCmd(const std::shared_ptr<Cmd>& cmd) {
    if (!cmd)
        throw Exceptions::NullPtrException("No command given");
    C* typed = dynamic_cast<C*>(cmd.get());
    if (!typed)
        throw Exceptions::IncorrectCommandTypeException(*cmd);
    return *typed;
}

}  // namespace Halvane::DeviceFramework2::Device
