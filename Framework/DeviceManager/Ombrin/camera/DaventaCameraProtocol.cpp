#include "DeviceManager/Ombrin/camera/DaventaCameraProtocol.h"

#include "DeviceManager/Ombrin/device/OmbrinHelpers.h"
#include "DeviceManager/Jaydev/JsonConnection.h"
#include "Common/JsonCompat.h"
#include "Common/RunCatch.h"
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace DaventaCamera {

namespace Protocol {

using std::chrono::microseconds;
using std::chrono::milliseconds;

const std::array<ResolutionRow, 5> cameraResolutionTable = {{
    {{640, 480}, "640x480"},
    {{1280, 720}, "1280x720"},
    {{1280, 960}, "1280x960"},
    {{1920, 1080}, "1920x1080"},
    {{3840, 2160}, "3840x2160"},
}};

const std::array<ShutterRow, 16> shutterTimeTable = {{
    {0, microseconds(31)},
    {1, microseconds(62)},
    {2, microseconds(125)},
    {3, microseconds(250)},
    {4, microseconds(500)},
    {5, microseconds(1000)},
    {6, microseconds(2000)},
    {7, microseconds(4000)},
    {8, microseconds(5555)},
    {9, microseconds(8333)},
    {10, microseconds(11111)},
    {11, microseconds(16666)},
    {12, microseconds(33333)},
    {13, microseconds(50000)},
    {14, microseconds(100000)},
    {15, microseconds(200000)},
}};

namespace {

constexpr std::int32_t kMaxGain = 150;
constexpr double kAspectRatioTolerance = 1e-8;

std::atomic<std::int64_t> g_defaultTimeoutMs{10000};

std::string resolutionText(const Resolution& resolution) {
    return std::to_string(resolution.width) + "x" + std::to_string(resolution.height);
}

void requireCall(const CallFunction& call) {
    if (!call)
        throw std::logic_error("call device function is nullptr!");
}

[[noreturn]] void throwMissingKey(const std::string& key, const Json::Value& object) {
    throw std::runtime_error("key '" + key + "' " + "not found in object: [" + toString(object) + "]");
}

const Json::Value& requireKey(const Json::Value& object, const std::string& key) {
    if (!object.isObject() || !object.isMember(key))
        throwMissingKey(key, object);
    return object[key];
}

// The reply's "result", which must be an object.
const Json::Value& resultObject(const Json::Value& reply) {
    const Json::Value& result = requireKey(reply, "result");
    if (!result.isObject())
        throw std::runtime_error("result is not an object");
    return result;
}

bool readBoolean(const Json::Value& value) {
    if (!Common::JsonCompat::passesBool(value))
        throw std::runtime_error("value is not a boolean: [" + toString(value) + "]");
    return Common::JsonCompat::readBool(value);
}

Json::Value send(const std::string& method, const Json::Value& params, const CallFunction& call, milliseconds timeout) {
    requireCall(call);
    return call(method, params, timeout);
}

// Sends "Camera:get" or "Camera:set" and checks the camera's status in the reply.
Json::Value checkedRequest(const std::string& method, const std::string& item, const Json::Value& params,
                           const CallFunction& call, milliseconds timeout) {
    const Json::Value reply = send(method, params, call, timeout);
    const Json::Value& result = resultObject(reply);
    const std::string status = Common::JsonCompat::asStringOrRuntimeError(requireKey(result, "Status"));
    if (status != "Success") {
        const std::string message =
            result.isMember("message") ? Common::JsonCompat::asStringOrRuntimeError(result["message"]) : std::string();
        throw std::runtime_error("Camera Command " + item + " Failed: " + message);
    }
    return reply;
}

Json::Value setRequest(const std::string& item, const Json::Value& value, const CallFunction& call,
                       milliseconds timeout) {
    Json::Value params(Json::objectValue);
    params["Cmd"] = item;
    params["Value"] = value;
    return checkedRequest("Camera:set", item, params, call, timeout);
}

// The answer of a get: the member "result" of the reply's "result" object.
Json::Value answerOf(const std::string& item, const CallFunction& call, milliseconds timeout) {
    const Json::Value reply = cameraGet(item, call, timeout);
    return requireKey(resultObject(reply), "result");
}

std::int32_t integerAnswer(const std::string& item, const CallFunction& call, milliseconds timeout) {
    return Common::JsonCompat::asIntOrRuntimeError(answerOf(item, call, timeout));
}

std::string textAnswer(const std::string& item, const CallFunction& call, milliseconds timeout) {
    return Common::JsonCompat::asStringOrRuntimeError(answerOf(item, call, timeout));
}

const char* slotText(AutoColorMatching::Slot slot) {
    switch (slot) {
    case AutoColorMatching::Slot::Factory: return "factory";
    case AutoColorMatching::Slot::Previous: return "previous";
    case AutoColorMatching::Slot::Current: return "current";
    }
    throw std::invalid_argument("unenumerated slot index requested");
}

AutoColorMatching::Result colorMatchingRequest(Json::Value params, const AutoColorMatching::Projectors& projectors,
                                               const CallFunction& call, milliseconds perProjector) {
    requireCall(call);
    if (projectors.empty())
        throw std::runtime_error("requires at least 1 device");
    Json::Value list(Json::arrayValue);
    for (const std::string& address : projectors) {
        Json::Value entry(Json::objectValue);
        entry["address"] = address;
        list.append(entry);
    }
    params["projectors"] = list;
    const auto count = static_cast<std::int64_t>(projectors.size());
    const std::int64_t each = perProjector.count();
    const std::int64_t total = each > 0 && count > std::numeric_limits<std::int64_t>::max() / each
                                   ? std::numeric_limits<std::int64_t>::max()
                                   : each * count;
    const Json::Value reply = call("Camera:AutoColorMatching", params, milliseconds(total));
    const Json::Value& answer = resultObject(reply);
    AutoColorMatching::Result result;
    if (answer.isMember("ClientResult"))
        result.clientResult = Common::JsonCompat::asIntOrRuntimeError(answer["ClientResult"]);
    if (answer.isMember("result"))
        result.resultCode = Common::JsonCompat::asIntOrRuntimeError(answer["result"]);
    if (answer.isMember("ErrorMsg"))
        result.errorMessage = Common::JsonCompat::asStringOrRuntimeError(answer["ErrorMsg"]);
    else if (answer.isMember("message"))
        result.errorMessage = Common::JsonCompat::asStringOrRuntimeError(answer["message"]);
    if (answer.isMember("Projector"))
        result.projector = Common::JsonCompat::asStringOrRuntimeError(answer["Projector"]);
    return result;
}

Json::Value actionParams(const char* action) {
    Json::Value params(Json::objectValue);
    params["action"] = action;
    return params;
}

}  // namespace

milliseconds defaultTimeout() {
    return milliseconds(g_defaultTimeoutMs.load());
}

void setDefaultTimeout(milliseconds timeout) {
    g_defaultTimeoutMs.store(timeout.count());
}

Json::Value cameraGet(const std::string& item, const CallFunction& call, milliseconds timeout) {
    Json::Value params(Json::objectValue);
    params["Cmd"] = item;
    return checkedRequest("Camera:get", item, params, call, timeout);
}

Json::Value cameraSet(const std::string& item, const CallFunction& call, milliseconds timeout) {
    return setRequest(item, Json::Value(""), call, timeout);
}

std::int32_t getGain(const CallFunction& call, milliseconds timeout) {
    return integerAnswer("GainValue", call, timeout);
}

void setGain(std::int32_t gain, const CallFunction& call, milliseconds timeout) {
    if (static_cast<std::uint32_t>(gain) > static_cast<std::uint32_t>(kMaxGain))
        throw std::runtime_error("requesting an unsupported gain value: " + std::to_string(gain));
    setRequest("GainValue", Json::Value(gain), call, timeout);
}

Lens getLens(const CallFunction& call, milliseconds timeout) {
    return static_cast<Lens>(integerAnswer("LensSelect", call, timeout));
}

void setLens(Lens lens, const CallFunction& call, milliseconds timeout) {
    setRequest("LensSelect", Json::Value(static_cast<std::int32_t>(lens)), call, timeout);
}

Resolution getResolution(const CallFunction& call, milliseconds timeout) {
    return toPoint2IResolutionOrThrow(textAnswer("Resolution", call, timeout));
}

void setResolution(const Resolution& resolution, const CallFunction& call, milliseconds timeout) {
    for (const ResolutionRow& row : cameraResolutionTable) {
        if (row.resolution.width == resolution.width && row.resolution.height == resolution.height) {
            setRequest("Resolution", Json::Value(row.text), call, timeout);
            return;
        }
    }
    throw std::runtime_error("requesting an unsupported resolution: " + resolutionText(resolution));
}

microseconds getShutterSpeed(const CallFunction& call, milliseconds timeout) {
    const std::int32_t index = integerAnswer("ShutterTime", call, timeout);
    for (const ShutterRow& row : shutterTimeTable)
        if (row.index == index)
            return row.time;
    throw std::runtime_error("shutter speed is unexpected: " + std::to_string(index));
}

void setShutterSpeed(microseconds time, const CallFunction& call, milliseconds timeout) {
    if (time < getMinShutterSpeed() || time > getMaxShutterSpeed())
        throw std::runtime_error("requesting an unsupported shutter speed: " + std::to_string(time.count()));
    std::int32_t index = shutterTimeTable.back().index;
    for (std::size_t i = 0; i < shutterTimeTable.size(); ++i) {
        if (shutterTimeTable[i].time < time)
            continue;
        index = shutterTimeTable[i].index;
        if (i > 0) {
            const auto above = shutterTimeTable[i].time - time;
            const auto below = time - shutterTimeTable[i - 1].time;
            if (below < above)  // a tie goes to the longer time
                index = shutterTimeTable[i - 1].index;
        }
        break;
    }
    setRequest("ShutterTime", Json::Value(index), call, timeout);
}

void enableLock3A(const CallFunction& call, milliseconds timeout) {
    cameraSet("Lock3A", call, timeout);
}

bool isLock3AEnabled(const CallFunction& call, milliseconds timeout) {
    return integerAnswer("Lock3A", call, timeout) == 1;
}

std::string getHardwareVersion(const CallFunction& call, milliseconds timeout) {
    return textAnswer("Version", call, timeout);
}

std::string getSerialNumber(const CallFunction& call, milliseconds timeout) {
    return textAnswer("CameraSN", call, timeout);
}

std::vector<std::uint8_t> getJpegFrame(const CallFunction& call, milliseconds timeout) {
    const std::string bytes = Ombrin::decodeBase64(textAnswer("Frame", call, timeout));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

StatusInfo getStatusInfo(const CallFunction& call, milliseconds timeout) {
    const Json::Value reply = cameraGet("Status", call, timeout);
    const Json::Value& result = resultObject(reply);
    StatusInfo info;
    info.exists = readBoolean(requireKey(result, "CameraModuleIsExist"));
    info.idle = readBoolean(requireKey(result, "CameraModuleIsIDLE"));
    return info;
}

microseconds getMinShutterSpeed() {
    return shutterTimeTable.front().time;
}

microseconds getMaxShutterSpeed() {
    return shutterTimeTable.back().time;
}

Resolution findNearestSupportedResolutionWithSameAR(const Resolution& requested) {
    for (const ResolutionRow& row : cameraResolutionTable)
        if (row.resolution.width == requested.width && row.resolution.height == requested.height)
            return requested;
    const double ratio = static_cast<double>(requested.width) / static_cast<double>(requested.height);
    const ResolutionRow* nearest = nullptr;
    double nearestDistance = 0;
    for (const ResolutionRow& row : cameraResolutionTable) {
        const double rowRatio = static_cast<double>(row.resolution.width) / static_cast<double>(row.resolution.height);
        if (!(std::fabs(rowRatio - ratio) <= kAspectRatioTolerance))
            continue;
        const double dw = static_cast<double>(row.resolution.width) - static_cast<double>(requested.width);
        const double dh = static_cast<double>(row.resolution.height) - static_cast<double>(requested.height);
        const double distance = std::sqrt(dw * dw + dh * dh);
        if (!nearest || distance < nearestDistance) {
            nearest = &row;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        throw std::runtime_error("unsupported aspect ratio for resolution " + resolutionText(requested));
    return nearest->resolution;
}

Resolution toPoint2IResolutionOrThrow(const std::string& text) {
    for (const ResolutionRow& row : cameraResolutionTable)
        if (text == row.text)
            return row.resolution;
    throw std::logic_error("resolution is unsupported: " + text);
}

Json::Value toJson(const std::string& text) {
    Json::Value value;
    if (!Common::JsonCompat::parse(text, value))
        throw std::runtime_error("unable to parse: " + text);
    return value;
}

std::string toString(const Json::Value& value) {
    return Common::JsonCompat::write(value);
}

AutoColorMatching::Result runAutoColorMatching(const AutoColorMatching::Projectors& projectors,
                                               const CallFunction& call, milliseconds perProjector) {
    return colorMatchingRequest(actionParams("run"), projectors, call, perProjector);
}

AutoColorMatching::Result cancelAutoColorMatching(const AutoColorMatching::Projectors& projectors,
                                                  const CallFunction& call, milliseconds perProjector) {
    return colorMatchingRequest(actionParams("cancel"), projectors, call, perProjector);
}

AutoColorMatching::Result selectAutoColorMatching(AutoColorMatching::Slot slot,
                                                  const AutoColorMatching::Projectors& projectors,
                                                  const CallFunction& call, milliseconds perProjector) {
    Json::Value params = actionParams("select");
    params["slot"] = slotText(slot);
    return colorMatchingRequest(params, projectors, call, perProjector);
}

}  // namespace Protocol

namespace {

constexpr std::chrono::milliseconds kProbeTimeout(2000);

// Runs `body` with a call function over a connection of its own on `communicator`.
template <typename T, typename Body>
T onOwnConnection(Communicator* communicator, T failed, Body body) {
    try {
        Jaydev::JsonConnection connection(communicator);
        const Protocol::CallFunction call = [&connection](const std::string& method, const Json::Value& params,
                                                          std::chrono::milliseconds timeout) {
            return connection.callCommunicator(method, params, timeout);
        };
        return body(call);
    } catch (...) {
        RunCatch::handleCurrentException(false);
        return failed;
    }
}

}  // namespace

std::string getSerialNumber(Communicator* communicator) {
    return onOwnConnection(communicator, std::string(), [](const Protocol::CallFunction& call) {
        return Protocol::getSerialNumber(call, Protocol::defaultTimeout());
    });
}

bool isConnected(Communicator* communicator) {
    return onOwnConnection(communicator, false, [](const Protocol::CallFunction& call) {
        return Protocol::getStatusInfo(call, kProbeTimeout).exists;
    });
}

bool isUsable(Communicator* communicator) {
    return onOwnConnection(communicator, false, [](const Protocol::CallFunction& call) {
        const Protocol::StatusInfo info = Protocol::getStatusInfo(call, kProbeTimeout);
        return info.exists && info.idle;
    });
}

}  // namespace DaventaCamera
