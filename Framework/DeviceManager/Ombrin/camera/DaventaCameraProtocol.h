#pragma once

#include "Device/Values.h"
#include <json/json.h>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Communicator;

// The built-in camera of the OEM projectors: the client side of its JSON protocol ("Camera:get",
// "Camera:set", "Camera:AutoColorMatching"). Each function builds one request, hands it to the
// caller's call function and checks and converts the reply; none talks to a connection itself
// but the three at the end of this file. The functions keep no state but the default time-out
// (an atomic process-wide value), so they may run on any thread at once.
namespace DaventaCamera {

namespace AutoColorMatching {

/// The network addresses of the projectors a request covers, in order.
using Projectors = std::vector<std::string>;

/// A stored colour-matching result; sent as "factory", "previous" and "current".
enum class Slot : int { Factory = 0, Previous = 1, Current = 2 };

/// The camera's answer to a colour-matching request; each field keeps its default when the
/// reply does not say.
struct Result {
    std::int32_t clientResult = 2;  // "ClientResult"
    std::int32_t resultCode = 0;    // "result"
    std::string projector;          // "Projector"
    std::string errorMessage;       // "ErrorMsg", else "message"
};

}  // namespace AutoColorMatching

namespace Protocol {

/// Sends a method with its parameters and waits up to the time-out; answers the whole reply
/// object, whose member "result" carries the camera's answer.
using CallFunction =
    std::function<Json::Value(const std::string& method, const Json::Value& params, std::chrono::milliseconds timeout)>;

/// The camera's lens number, sent and read as its integer.
enum class Lens : std::int32_t {};

/// What the camera module says of itself.
struct StatusInfo {
    bool exists = false;  // "CameraModuleIsExist"
    bool idle = false;    // "CameraModuleIsIDLE"
};

struct ResolutionRow {
    Resolution resolution;
    const char* text;
};
/// The resolutions the camera takes, in this order, with the texts it sends and accepts.
extern const std::array<ResolutionRow, 5> cameraResolutionTable;

struct ShutterRow {
    std::int32_t index;
    std::chrono::microseconds time;
};
/// The shutter times the camera takes, ascending, with the camera's index of each.
extern const std::array<ShutterRow, 16> shutterTimeTable;

/// The time-out of camera requests: 10000 ms until a device's camera set-up replaces it.
std::chrono::milliseconds defaultTimeout();
void setDefaultTimeout(std::chrono::milliseconds timeout);

// Every function that sends takes the call function and the time-out last. An empty call
// function raises std::logic_error "call device function is nullptr!" before anything is sent;
// a reply without an object "result" whose "Status" is "Success" raises std::runtime_error
// ("key '<key>' not found in object: [<object>]", "result is not an object", "Camera Command
// <item> Failed: <message>"); what the call function raises passes through.

/// "Camera:get" {"Cmd": item}: the whole reply.
Json::Value cameraGet(const std::string& item, const CallFunction& call, std::chrono::milliseconds timeout);
/// "Camera:set" {"Cmd": item, "Value": ""}: the whole reply.
Json::Value cameraSet(const std::string& item, const CallFunction& call, std::chrono::milliseconds timeout);

/// "GainValue". setGain refuses a gain outside 0 to 150 ("requesting an unsupported gain value: ").
std::int32_t getGain(const CallFunction& call, std::chrono::milliseconds timeout);
void setGain(std::int32_t gain, const CallFunction& call, std::chrono::milliseconds timeout);
/// "LensSelect".
Lens getLens(const CallFunction& call, std::chrono::milliseconds timeout);
void setLens(Lens lens, const CallFunction& call, std::chrono::milliseconds timeout);
/// "Resolution", as the table's text. setResolution refuses a resolution not in the table
/// ("requesting an unsupported resolution: WxH").
Resolution getResolution(const CallFunction& call, std::chrono::milliseconds timeout);
void setResolution(const Resolution& resolution, const CallFunction& call, std::chrono::milliseconds timeout);
/// "ShutterTime", as the index of a table time. getShutterSpeed refuses an index not in the table
/// ("shutter speed is unexpected: "); setShutterSpeed refuses a time outside 31 to 200000 us
/// ("requesting an unsupported shutter speed: ") and sends the index of the nearest table time,
/// the longer one of two equally near.
std::chrono::microseconds getShutterSpeed(const CallFunction& call, std::chrono::milliseconds timeout);
void setShutterSpeed(std::chrono::microseconds time, const CallFunction& call, std::chrono::milliseconds timeout);
/// "Lock3A": set with an empty value; enabled when the answer reads as the integer 1.
void enableLock3A(const CallFunction& call, std::chrono::milliseconds timeout);
bool isLock3AEnabled(const CallFunction& call, std::chrono::milliseconds timeout);
/// "Version" and "CameraSN", as text.
std::string getHardwareVersion(const CallFunction& call, std::chrono::milliseconds timeout);
std::string getSerialNumber(const CallFunction& call, std::chrono::milliseconds timeout);
/// "Frame": the answer decoded from base64 (decoding stops at the first character that is not
/// base64), the bytes of a JPEG.
std::vector<std::uint8_t> getJpegFrame(const CallFunction& call, std::chrono::milliseconds timeout);
/// "Status": "CameraModuleIsExist" and "CameraModuleIsIDLE" of the reply's "result" object.
StatusInfo getStatusInfo(const CallFunction& call, std::chrono::milliseconds timeout);

/// The first and the last time of the shutter table: 31 us and 200000 us.
std::chrono::microseconds getMinShutterSpeed();
std::chrono::microseconds getMaxShutterSpeed();
/// `requested` when it is in the table; else the nearest table resolution of the same aspect
/// ratio (within 1e-8), the earlier of two equally near. None: std::runtime_error
/// "unsupported aspect ratio for resolution WxH".
Resolution findNearestSupportedResolutionWithSameAR(const Resolution& requested);
/// The table resolution whose text is `text` exactly; none: std::logic_error
/// "resolution is unsupported: <text>".
Resolution toPoint2IResolutionOrThrow(const std::string& text);

/// Parses a JSON text; std::runtime_error "unable to parse: <text>" when it does not parse.
Json::Value toJson(const std::string& text);
/// The compact text of a value.
std::string toString(const Json::Value& value);

/// "Camera:AutoColorMatching" {"action": "run" | "cancel" | "select", ("slot": ...),
/// "projectors": [{"address": a}, ...]}, waiting the per-projector time-out times the number of
/// projectors. No projector: std::runtime_error "requires at least 1 device"; a slot outside the
/// three: std::invalid_argument "unenumerated slot index requested". The reply's "result" object
/// fills the result where it says; its "Status" is not checked.
AutoColorMatching::Result runAutoColorMatching(const AutoColorMatching::Projectors& projectors,
                                               const CallFunction& call, std::chrono::milliseconds perProjector);
AutoColorMatching::Result cancelAutoColorMatching(const AutoColorMatching::Projectors& projectors,
                                                  const CallFunction& call, std::chrono::milliseconds perProjector);
AutoColorMatching::Result selectAutoColorMatching(AutoColorMatching::Slot slot,
                                                  const AutoColorMatching::Projectors& projectors,
                                                  const CallFunction& call, std::chrono::milliseconds perProjector);

}  // namespace Protocol

/// These open a JSON-RPC connection of their own on `communicator` (which stays the caller's)
/// and close it again; every failure is reported through the exception handlers and answered
/// as the empty text or false. The serial number waits the default time-out, the others 2000 ms.
std::string getSerialNumber(Communicator* communicator);
/// Whether the camera module exists.
bool isConnected(Communicator* communicator);
/// Whether the camera module exists and is idle.
bool isUsable(Communicator* communicator);

}  // namespace DaventaCamera
