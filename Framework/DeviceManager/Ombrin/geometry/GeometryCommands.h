#pragma once

#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "Device/BaseDevice.h"
#include "devflags/TimingProfile.h"
#include <log4cxx/logger.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Device;
namespace Jaydev {
class JsonInterpreter;
}

// What the family's geometry interfaces share: the device commands they run synchronously on
// their device, the timing-profile callbacks of the device, and the reply text of their logs.
// Nothing here keeps state; every function runs on its caller's thread.
namespace Ombrin::Geometry {

/// The second-generation side of `device`; NullPtrException "Device is nullptr" without one.
Halvane::DeviceFramework2::Device::AbstractDevice& commandDeviceOf(Device* device);

/// Runs `cmd` on the device with empty callbacks and answers its result; a command that
/// completes without one raises CmdResultNotAvailableException naming the command type.
template <class C>
typename C::ResultType resultOf(Device* device, const C& cmd) {
    const auto done = Halvane::DeviceFramework2::Device::execSync(commandDeviceOf(device), cmd);
    if (!done || !done->hasResult())
        Halvane::DeviceFramework2::Device::throwResultNotAvailable(cmd);
    return done->getResult();
}

/// The projector's IP address (the device command GetIpAddress).
std::string ipAddressOf(Device* device);

/// The device's sample collector and profile emulator when it is a device of the family,
/// else empty callbacks.
struct TimingCallbacks {
    TimingProfileSampleFunction collector;
    TimingProfileSampleFunction emulator;
};
TimingCallbacks timingCallbacksOf(Device* device);

/// The interpreter; NullPtrException "<owner> interpreter is nullptr" without one.
Jaydev::JsonInterpreter& interpreterOf(const std::shared_ptr<Jaydev::JsonInterpreter>& interpreter, const char* owner);

/// The reply's text without its trailing line ends.
std::string replyText(const Jaydev::DeviceMessage& reply);

// The projector's memory locations of one kind of geometry, named by an item code ("WRP+SLCT",
// "EBL+SLCT", "EBB+SLCT"). The projector's location 0 holds no geometry; the application sees
// it as -2, in both directions. Failures are logged as warnings on `logger`.

/// The projector's (location, name) list ("getProperties" with the item code) in its order. A
/// failed request, a reply without "list" or with an entry that is no [number, text] pair keeps
/// `list` as it was.
void getItemNamesAndMemoryLocations(Jaydev::JsonInterpreter& interpreter, const std::string& itemCode,
                                    std::vector<std::pair<int, std::wstring>>& list, const log4cxx::LoggerPtr& logger);
/// The active location ("getProperties", member "value"); failures give -2 after the warning
/// "<operation> error. Message: " and the reply.
int getActiveMemoryLocation(Jaydev::JsonInterpreter& interpreter, const std::string& itemCode, const char* operation,
                            const log4cxx::LoggerPtr& logger);
/// Activates `location` ("set" with the item code and the location); a refusal gives the
/// warning "<operation>(<location>) error. Message: " and the reply.
void selectMemoryLocation(Jaydev::JsonInterpreter& interpreter, const std::string& itemCode, int location,
                          const char* operation, const log4cxx::LoggerPtr& logger);

}  // namespace Ombrin::Geometry
