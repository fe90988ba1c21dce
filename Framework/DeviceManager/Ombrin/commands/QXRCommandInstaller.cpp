#include "DeviceManager/Ombrin/commands/DaventaCommandSupport.h"
#include "DeviceManager/Ombrin/device/QXRProjector.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "Device/Commands/DeviceCommands.h"
#include <json/json.h>
#include <stdexcept>

// The two commands the web-service projectors answer beyond the OEM device's: the name the scene
// gives the projector, and the emulator of the timing profiles.
namespace Halvane::DeviceFramework2 {

namespace {

namespace D2 = Halvane::DeviceFramework2::Device;
using Ombrin::Commands::expectCmd;

constexpr char kNoExternalDevice[] = "unable to access external device";

// The "name" of the details the scene answers.
std::string externalNameOf(const Jaydev::DeviceMessage& reply) {
    if (!isDetailsReply(reply))
        throw std::runtime_error(kNoExternalDevice);
    const Json::Value details = reply.getParams();
    const Json::Value& name = details[0u]["name"];
    return name.isString() ? name.asString() : std::string();
}

}  // namespace

bool isDetailsReply(const Jaydev::DeviceMessage& reply) {
    if (reply.isResultNullOrError())
        return false;
    const Json::Value details = reply.getParams();
    return details.isArray() && !details.empty() && details[0u].isObject();
}

void QXRProjector::installExternalNameCmdHandlers() {
    registerGuardedCmdHandler<D2::GetExternalName>([this](const std::shared_ptr<D2::Cmd>& cmd, const std::string&) {
        D2::GetExternalName& typed = expectCmd<D2::GetExternalName>(cmd);
        typed.setResult(externalNameOf(getInterpreter()->sendMethodMsg("get:details")));
    });
}

void QXRProjector::installTimingProfileEmulatorCmdHandler() {
    registerGuardedCmdHandler<D2::SetTimingProfileEmulator>(
        [this](const std::shared_ptr<D2::Cmd>& cmd, const std::string&) {
            const D2::TimingProfileCallback emulator = expectCmd<D2::SetTimingProfileEmulator>(cmd).getValue();
            // An empty callback wrapped would call nothing and throw: it clears the emulator.
            setTimingProfileEmulator(emulator ? TimingProfileSampleFunction(emulator) : TimingProfileSampleFunction());
        });
}

}  // namespace Halvane::DeviceFramework2
