#pragma once

#include "FakeJsonRpcProjector.h"

#include <json/json.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace PlyraTest {

/// The built-in camera of an OEM projector, on a FakeJsonRpcProjector: it answers "Camera:get",
/// "Camera:set" and "Camera:AutoColorMatching" (the projector's table answers everything else)
/// with {"result":{"Status":"Success","result":<answer>}}, records each camera request and keeps
/// what it was set: gain, lens, shutter index, resolution, 3A lock. A "Frame" is a JPEG of the
/// set resolution showing pixelAt(), or the bytes or text scripted. Per item, a status other than
/// "Success" with or without a "message", a whole "result" of any kind, or silence may be
/// scripted. A colour-matching "run" may be held back until a "cancel" comes (on any
/// connection) or the test releases it.
///
/// Thread rule: the camera answers on the projector's thread; the test scripts and reads it from
/// any thread. It must outlive the projector's last camera request or be destroyed first (its
/// destructor takes its responders off the projector).
class FakeOculonCamera {
public:
    struct Request {
        std::string method;  // "Camera:get", "Camera:set" or "Camera:AutoColorMatching"
        Json::Value params;
        int life = 0;
        int connection = 0;
    };

    explicit FakeOculonCamera(FakeJsonRpcProjector& projector);
    ~FakeOculonCamera();
    FakeOculonCamera(const FakeOculonCamera&) = delete;
    FakeOculonCamera& operator=(const FakeOculonCamera&) = delete;

    /// What "Status" answers ("CameraModuleIsExist", "CameraModuleIsIDLE"); both true at first.
    void setStatus(bool exists, bool idle);
    /// The shutter index that "ShutterTime" answers until a set (5 at first).
    void setShutterIndex(int index);
    void setVersion(const std::string& version);
    void setSerialNumber(const std::string& serial);

    /// Get and set of `item` answer {"result":{"Status":status[,"message":message]}} from now on.
    void scriptStatus(const std::string& item, const std::string& status,
                      const std::optional<std::string>& message = std::nullopt);
    /// Get and set of `item` answer {"result": result} from now on, whatever it is.
    void scriptResult(const std::string& item, const Json::Value& result);
    /// Get and set of `item` are not answered.
    void scriptSilence(const std::string& item);
    /// The camera's own answers again.
    void clearScript(const std::string& item);

    /// "Frame" answers these bytes in base64 / this text as it stands / the drawn JPEG again.
    void setFrameBytes(const std::vector<std::uint8_t>& bytes);
    void setFrameText(const std::string& text);
    void drawFrames();
    /// The drawn frame's pixel (red, green, blue) at (x, y) of a width x height frame.
    static std::uint8_t pixelAt(int x, int y, int width, int height, int channel);
    /// The drawn JPEG of a width x height frame (stb_image_write, three components).
    static std::vector<std::uint8_t> drawnJpeg(int width, int height);
    /// A grey JPEG (one component, as libjpeg writes it) of the drawn frame's red channel.
    static std::vector<std::uint8_t> greyJpeg(int width, int height);

    /// The "result" object of the colour-matching answers (`action` "run", "cancel", "select");
    /// {"Status":"Success","ClientResult":0,"result":0} at first.
    void setColorMatchingAnswer(const std::string& action, const Json::Value& result);
    /// Holds each "run" answer back until a "cancel" arrives or releaseRuns().
    void holdRuns(bool hold);
    std::size_t releaseRuns();

    std::vector<Request> requests() const;
    /// The camera requests in order, each as "get Item" or "set Item=<value as compact JSON>"; a
    /// colour-matching request as "acm <action>".
    std::vector<std::string> sequence() const;
    /// Forgets the requests recorded so far.
    void clearRequests();
    /// The resolution set last ("1920x1080" at first).
    std::string resolution() const;

private:
    struct Scripted {
        enum class Kind { Status, Result, Silence } kind = Kind::Status;
        std::string status;
        std::optional<std::string> message;
        Json::Value result;
    };

    std::vector<std::string> answer(const FakeJsonRpcProjector::Request& request);
    Json::Value itemAnswer(const std::string& method, const std::string& item, const Json::Value& params);
    std::string frameText();

    FakeJsonRpcProjector& m_projector;
    mutable std::mutex m_mutex;  // guards everything below
    std::vector<Request> m_requests;
    std::map<std::string, Scripted> m_scripts;
    std::map<std::string, Json::Value> m_acmAnswers;
    std::map<std::string, std::string> m_drawnFrames;  // base64 text by resolution
    std::optional<std::string> m_frameText;
    bool m_exists = true;
    bool m_idle = true;
    bool m_holdRuns = false;
    int m_shutter = 5;
    int m_gain = 1;
    int m_lens = 2;
    std::string m_resolution = "1920x1080";
    std::string m_version = "OC-1.4";
    std::string m_serial = "SN-0042";
};

}  // namespace PlyraTest
