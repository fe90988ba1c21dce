/*
 * Turns type names, replies and JSON values into the plain texts and flags that command handlers
 * work with, and runs an action under the device's timing-profile collector and emulator.
 */
#include "DeviceManager/Ombrin/commands/CommandSupport.h"

#include "DeviceManager/Jaydev/DeviceMessage.h"
#include <cxxabi.h>
#include <cstdlib>

namespace Ombrin::Commands {

std::string readableTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, so free has to release it; on failure the
    // pointer is null and the raw type-info name is returned instead.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                    std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(type.name());
}

std::string replyFailureText(const Jaydev::DeviceMessage& reply) {
    // The error test comes first, so a reply that is also null keeps its error text.
    if (reply.isResultError())
        return "Error result sending json message; error string: " + reply.getErrorString();
    if (reply.isResultNull())
        return "Error result is null sending json message";
    return std::string();
}

bool readFlag(const Json::Value& value) {
    switch (value.type()) {
    case Json::nullValue: return false;
    case Json::intValue: return value.asInt64() != 0;
    case Json::uintValue: return value.asUInt64() != 0;
    case Json::realValue: return value.asDouble() != 0.0;
    case Json::booleanValue: return value.asBool();
    // Only emptiness counts for a text, so "false" and "0" both read as true.
    case Json::stringValue: return !value.asString().empty();
    case Json::arrayValue:
    case Json::objectValue: return !value.empty();
    }
    return false;
}

void runTimed(const Halvane::DeviceFramework2::OmbrinDevice& device, const std::string& typeName,
              const TimingProfileOperation& action) {
    collectTimingProfileSampleAndEmulate(device.timingProfileCollector(), device.timingProfileEmulator(), typeName,
                                         action);
}

}  // namespace Ombrin::Commands
