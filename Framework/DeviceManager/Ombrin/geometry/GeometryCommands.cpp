/*
 * Gives the geometry interfaces checked access to a device and its interpreter, and reads or
 * selects the projector's memory locations through JSON messages. A missing device or interpreter
 * raises NullPtrException, whereas an error reply to a location request is logged and leaves the
 * caller with an unchanged list or the no-geometry value. Locations are translated on the way in
 * and on the way out, so callers work with the application's numbering throughout.
 */
#include "DeviceManager/Ombrin/geometry/GeometryCommands.h"

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Exceptions.h"
#include "Devices/DeviceCasts.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "Common/Utf.h"
#include <json/json.h>

namespace Ombrin::Geometry {

namespace D2 = Halvane::DeviceFramework2::Device;

namespace {
constexpr int kDisableMemoryLocation = 0;  // the projector's location of no geometry
constexpr int kNoGeometryLocation = -2;    // the same location as the application sees it

// Only the empty location changes: 0 becomes -2, while 3 stays 3. selectMemoryLocation holds the
// reverse step, and the two must stay in agreement.
int toApplicationLocation(int location) {
    return location == kDisableMemoryLocation ? kNoGeometryLocation : location;
}
}  // namespace

// The test is on the converted pointer, so the same message also appears for an existing device
// that has no command side.
D2::AbstractDevice& commandDeviceOf(Device* device) {
    D2::AbstractDevice* commands = D2::abstractDeviceFromDevice(device);
    if (!commands)
        throw D2::Exceptions::NullPtrException("Device is nullptr");
    return *commands;
}

std::string ipAddressOf(Device* device) {
    return resultOf(device, D2::GetIpAddress());
}

// A null device makes the dynamic_cast give null and yields empty callbacks, so unlike
// commandDeviceOf this does not raise.
TimingCallbacks timingCallbacksOf(Device* device) {
    const auto* own = dynamic_cast<const Halvane::DeviceFramework2::OmbrinDevice*>(device);
    if (!own)
        return {};
    // The order has to match the fields of TimingCallbacks; both have the same type, so a swap
    // would compile unnoticed.
    return {own->timingProfileCollector(), own->timingProfileEmulator()};
}

Jaydev::JsonInterpreter& interpreterOf(const std::shared_ptr<Jaydev::JsonInterpreter>& interpreter, const char* owner) {
    if (!interpreter)
        throw D2::Exceptions::NullPtrException(std::string(owner) + " interpreter is nullptr");
    return *interpreter;
}

// Strips line ends only at the back, so "a\nb\r\n" becomes "a\nb"; a text of nothing but line ends
// becomes empty.
std::string replyText(const Jaydev::DeviceMessage& reply) {
    std::string text = reply.toString();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

void getItemNamesAndMemoryLocations(Jaydev::JsonInterpreter& interpreter, const std::string& itemCode,
                                    std::vector<std::pair<int, std::wstring>>& list, const log4cxx::LoggerPtr& logger) {
    const Jaydev::DeviceMessage reply = interpreter.sendMsg("getProperties", itemCode);
    if (reply.isResultNullOrError()) {
        LOG4CXX_WARN(logger, "getItemNamesAndMemoryLocations(" << itemCode << ") error. Message: " << replyText(reply));
        return;
    }
    const Json::Value params = reply.getParams();
    // The object test has to come first, because jsoncpp's isMember is only valid on an object or
    // null.
    if (!params.isObject() || !params.isMember("list") || !params["list"].isArray())
        return;
    // Entries collect in a local list and replace the caller's only once all have passed, so one
    // malformed entry discards the whole reply. An empty "list" array is valid and empties the
    // caller's list.
    std::vector<std::pair<int, std::wstring>> read;
    for (const Json::Value& entry : params["list"]) {
        // The size is checked before the elements are read; elements after the second are ignored.
        if (!entry.isArray() || entry.size() < 2 || !entry[0].isIntegral() || !entry[1].isString()) {
            LOG4CXX_WARN(logger,
                         "getItemNamesAndMemoryLocations(" << itemCode << ") error. Message: " << replyText(reply));
            return;
        }
        read.emplace_back(toApplicationLocation(entry[0].asInt()), Common::utf8ToWide(entry[1].asString()));
    }
    list = std::move(read);
}

int getActiveMemoryLocation(Jaydev::JsonInterpreter& interpreter, const std::string& itemCode, const char* operation,
                            const log4cxx::LoggerPtr& logger) {
    const Jaydev::DeviceMessage reply = interpreter.sendMsg("getProperties", itemCode);
    const Json::Value params = reply.getParams();
    // The type test guards the lookup by name, which jsoncpp rejects on an array or a plain value.
    // Null params or an absent "value" give a null, which is not integral and so counts as a
    // failure.
    if (reply.isResultNullOrError() || !(params.isNull() || params.isObject()) || !params["value"].isIntegral()) {
        LOG4CXX_WARN(logger, operation << " error. Message: " << replyText(reply));
        return kNoGeometryLocation;
    }
    return toApplicationLocation(params["value"].asInt());
}

void selectMemoryLocation(Jaydev::JsonInterpreter& interpreter, const std::string& itemCode, int location,
                          const char* operation, const log4cxx::LoggerPtr& logger) {
    // Both -2 and 0 are sent as 0; other locations go out unchanged.
    const int sent = location == kNoGeometryLocation ? kDisableMemoryLocation : location;
    const Jaydev::DeviceMessage reply = interpreter.sendMsg("set", itemCode, Json::Value(sent));
    // Tests for an error only, so a null result to "set" is not reported. The warning shows the
    // caller's number, not the one sent, and is the only sign of a refusal, as nothing is
    // returned.
    if (reply.isResultError())
        LOG4CXX_WARN(logger, operation << "(" << location << ") error. Message: " << replyText(reply));
}

}  // namespace Ombrin::Geometry
