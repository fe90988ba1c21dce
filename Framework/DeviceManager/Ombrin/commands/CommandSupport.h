#pragma once

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "Device/Cmd.h"
#include "Device/CmdCast.h"
#include "Device/Exceptions.h"
#include "DeviceHub/Device.h"
#include <json/json.h>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace Jaydev {
class DeviceMessage;
}

// What the command handlers of the projector device share: the run frame that reports a
// command's outcome to its callbacks, the failure text of a bad reply, and small checked casts.
// Nothing here keeps state; all of it may run on any thread.
namespace Ombrin::Commands {

namespace D2 = Halvane::DeviceFramework2::Device;

/// The readable name of a class ("Halvane::DeviceFramework2::Device::SetLensFocus").
std::string readableTypeName(const std::type_info& type);

/// The readable name of the command class C, made once.
template <class C>
const std::string& cmdClassName() {
    static const std::string name = readableTypeName(typeid(C));
    return name;
}

/// The key under which the handler of the command class C is filed (its type-info name).
template <class C>
std::string cmdClassKey() {
    return typeid(C).name();
}

/// Runs `hook` with the type name of the command class C. A failure of the command framework's
/// DeviceException family goes to the failure callback when there is one, and the command is
/// returned; without one it leaves. Any other exception leaves with no callback called. After
/// the hook returns, the success callback (when set) hears of the command.
template <class C>
std::shared_ptr<D2::Cmd> traceAndNotifyCmd(std::shared_ptr<D2::Cmd> cmd, const D2::CmdResultCallbacks& callbacks,
                                           const std::function<void(const std::string& typeName)>& hook) {
    try {
        hook(cmdClassName<C>());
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

using D2::expectCmd;

/// The device's interface I; CommandNotAvailableNowException (type name, "interface not
/// available") when the projector did not publish it.
template <class I>
I& requiredInterface(const ::Device& device, const std::string& typeName) {
    I* found = dynamic_cast<I*>(device.getInterface(I::interfaceTypeName));
    if (!found)
        throw D2::Exceptions::CommandNotAvailableNowException(typeName, "interface not available");
    return *found;
}

/// The failure text of a projector reply that is not good: "Error result sending json message;
/// error string: " and the reply's error text for an error, "Error result is null sending json
/// message" for a null result, else "".
std::string replyFailureText(const Jaydev::DeviceMessage& reply);

/// A value read as a flag the way the projectors' JSON library reads one: null false, numbers
/// non-zero, texts, arrays and objects when not empty.
bool readFlag(const Json::Value& value);

/// Runs `action` as one timed step named `typeName`, reporting to the device's timing-profile
/// collector and emulator (copies taken now).
void runTimed(const Halvane::DeviceFramework2::OmbrinDevice& device, const std::string& typeName,
              const TimingProfileOperation& action);

}  // namespace Ombrin::Commands
