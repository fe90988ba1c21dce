#include "DeviceManager/Ombrin/commands/CommandActions.h"
#include "DeviceManager/Ombrin/commands/CommandSupport.h"
#include "Common/JsonCompat.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"

namespace Ombrin::Commands {

namespace {

const char* const kFocusCode = "FCS";

Jaydev::DeviceMessage askFocus(OmbrinDevice& device, const std::string& method, const Json::Value& params) {
    Jaydev::DeviceMessage message;
    message.setMethod(method);
    message.setParams(params);
    return device.getInterpreter()->sendMsgAndCatchExceptions(message);
}

Json::Value focusCode() {
    Json::Value params(Json::objectValue);
    params["code"] = kFocusCode;
    return params;
}

}  // namespace

void setLensFocus(OmbrinDevice& device, int value) {
    Json::Value params = focusCode();
    params["value"] = value;
    const Jaydev::DeviceMessage reply = askFocus(device, "control:set", params);
    if (reply.isResultNullOrError())
        throw D2::Exceptions::DeviceException("Could not set Projector focus, reply: " + reply.toString());
}

int getLensFocus(OmbrinDevice& device, const std::string& typeName) {
    const Jaydev::DeviceMessage reply = askFocus(device, "control:get", focusCode());
    if (reply.isResultNullOrError())
        throw D2::Exceptions::DeviceException("Could not get Projector focus, reply: " + reply.toString());
    const Json::Value params = reply.getParams();
    if (!Common::JsonCompat::hasMember(params, "value"))
        throw D2::Exceptions::CmdResponseParseException(typeName);
    return Common::JsonCompat::asIntOrRuntimeError(params["value"]);
}

D2::FocusSettings getLensFocusProperties(OmbrinDevice& device, const std::string& typeName) {
    const Jaydev::DeviceMessage reply = askFocus(device, std::string("control:") + "getProperties", focusCode());
    if (reply.isResultNullOrError())
        throw D2::Exceptions::DeviceException("Could not get Projector focus properties, reply: " + reply.toString());
    const Json::Value params = reply.getParams();
    for (const char* name : {"enabled", "max", "min", "value"}) {
        if (!Common::JsonCompat::hasMember(params, name))
            throw D2::Exceptions::CmdResponseParseException(typeName);
    }
    D2::FocusSettings settings;
    settings.enabled = readFlag(params["enabled"]);
    settings.max = Common::JsonCompat::asIntOrRuntimeError(params["max"]);
    settings.min = Common::JsonCompat::asIntOrRuntimeError(params["min"]);
    settings.value = Common::JsonCompat::asIntOrRuntimeError(params["value"]);
    return settings;
}

}  // namespace Ombrin::Commands
