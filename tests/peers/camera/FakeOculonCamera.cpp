/*
 * Answers three camera methods for a projector: each responder leads to answer(), which parses the
 * request, records it and chooses a result under m_mutex. Colour-matching results come from a
 * table by action; for the other methods a script for the item wins, and without one itemAnswer()
 * reads or changes the camera's state. The reply is built once the lock is released, then returned
 * for sending or handed to the projector to hold. Setters take the same mutex, so a change counts
 * from the next request that gets the lock.
 */
#include "FakeOculonCamera.h"

#include "Common/Base64.h"
#include "JsonRpcPeer.h"

#include <cstdio>
#include <jpeglib.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace PlyraTest {

namespace {

// The constructor and the destructor both walk this list, so a method added here is registered and
// taken off together. answer() treats a name other than the colour-matching one as an item request
// with a "Cmd".
constexpr const char* kMethods[] = {"Camera:get", "Camera:set", "Camera:AutoColorMatching"};

// Without indentation jsoncpp writes everything on one line, so the entries of sequence() compare
// as plain strings. A null value becomes "null".
std::string compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// "640x480" gives {640, 480}. Text that doesn't begin with two positive numbers, such as "auto" or
// "0x480", gives 16x16, so a frame can be drawn whatever resolution was set.
std::pair<int, int> sizeOf(const std::string& text) {
    int width = 0;
    int height = 0;
    if (std::sscanf(text.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
        return {16, 16};
    return {width, height};
}

std::vector<std::uint8_t> drawnPixels(int width, int height, int channels) {
    // Each factor is widened first, so the product isn't computed in int.
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * std::size_t(channels));
    // Rows follow each other without padding and channels are interleaved: channel c of (x, y)
    // lies at (y * width + x) * channels + c. Both JPEG writers below rely on this layout.
    std::size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[i++] = FakeOculonCamera::pixelAt(x, y, width, height, c);
    return pixels;
}

// The JPEG writer may deliver its output in several pieces, so each call appends. `context` is the
// vector that drawnJpeg() passes.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

FakeOculonCamera::FakeOculonCamera(FakeJsonRpcProjector& projector) : m_projector(projector) {
    Json::Value success(Json::objectValue);
    success["Status"] = "Success";
    success["ClientResult"] = 0;
    success["result"] = 0;
    for (const char* action : {"run", "cancel", "select"})
        m_acmAnswers[action] = success;
    // Registered last: a responder can run on the projector's thread once it is set, and the table
    // above is filled without the lock.
    for (const char* method : kMethods)
        m_projector.setMethodResponder(method, [this](const FakeJsonRpcProjector::Request& r) { return answer(r); });
}

// The responders capture `this`, so they have to be off the projector before the members go.
FakeOculonCamera::~FakeOculonCamera() {
    for (const char* method : kMethods)
        m_projector.setMethodResponder(method, nullptr);
}

void FakeOculonCamera::setStatus(bool exists, bool idle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_exists = exists;
    m_idle = idle;
}

void FakeOculonCamera::setShutterIndex(int index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shutter = index;
}

void FakeOculonCamera::setVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_version = version;
}

void FakeOculonCamera::setSerialNumber(const std::string& serial) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serial = serial;
}

void FakeOculonCamera::scriptStatus(const std::string& item, const std::string& status,
                                    const std::optional<std::string>& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The kind stays at its default, Status. A whole new entry replaces an earlier script of the
    // item, so nothing of that one lingers.
    Scripted scripted;
    scripted.status = status;
    scripted.message = message;
    m_scripts[item] = scripted;
}

void FakeOculonCamera::scriptResult(const std::string& item, const Json::Value& result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Scripted scripted;
    scripted.kind = Scripted::Kind::Result;
    scripted.result = result;
    m_scripts[item] = scripted;
}

void FakeOculonCamera::scriptSilence(const std::string& item) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Scripted scripted;
    scripted.kind = Scripted::Kind::Silence;
    m_scripts[item] = scripted;
}

void FakeOculonCamera::clearScript(const std::string& item) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts.erase(item);
}

void FakeOculonCamera::setFrameBytes(const std::vector<std::uint8_t>& bytes) {
    // No lock here: setFrameText() takes m_mutex, which must not be locked twice by one thread.
    setFrameText(Common::base64Encode(bytes.data(), bytes.size()));
}

void FakeOculonCamera::setFrameText(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frameText = text;
}

void FakeOculonCamera::drawFrames() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frameText.reset();
}

std::uint8_t FakeOculonCamera::pixelAt(int x, int y, int width, int height, int channel) {
    // Smooth ramps, which JPEG keeps within a few levels.
    switch (channel) {
    // The ramp runs from 0 at the left edge to 255 at the right: with width 16, x = 7 gives 7 *
    // 255 / 15 = 119. A width of 1 would divide by zero, hence the fixed 0.
    case 0: return static_cast<std::uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
    case 1: return static_cast<std::uint8_t>(height > 1 ? y * 255 / (height - 1) : 0);
    default: return 96;
    }
}

std::vector<std::uint8_t> FakeOculonCamera::drawnJpeg(int width, int height) {
    const std::vector<std::uint8_t> pixels = drawnPixels(width, height, 3);
    std::vector<std::uint8_t> jpeg;
    if (!stbi_write_jpg_to_func(appendBytes, &jpeg, width, height, 3, pixels.data(), 95))
        throw std::runtime_error("FakeOculonCamera: the JPEG writer failed");
    return jpeg;
}

std::vector<std::uint8_t> FakeOculonCamera::greyJpeg(int width, int height) {
    // One channel means channel 0 of pixelAt(), the horizontal ramp.
    const std::vector<std::uint8_t> pixels = drawnPixels(width, height, 1);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null buffer and size 0 make libjpeg allocate the output itself and grow it as needed; the
    // caller then has to free it.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    // The colour space must be known before jpeg_set_defaults(), which derives its settings from
    // it. The quality follows, because the defaults would overwrite it.
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines() advances next_scanline, which ends the loop. At width 640, row 2
    // starts at offset 1280.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[std::size_t(info.next_scanline) * std::size_t(width)]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing flushes the last bytes and settles `out` and `size`, so the copy is made only
    // afterwards. Destroying the compressor leaves the output buffer alone, hence the separate
    // free.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

void FakeOculonCamera::setColorMatchingAnswer(const std::string& action, const Json::Value& result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_acmAnswers[action] = result;
}

// Applies to runs that arrive later. Switching it off doesn't release those already held; a
// "cancel" or releaseRuns() does.
void FakeOculonCamera::holdRuns(bool hold) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdRuns = hold;
}

std::size_t FakeOculonCamera::releaseRuns() {
    return m_projector.releaseHeld();
}

// Returns a copy, so a test can walk it while the projector's thread records more.
std::vector<FakeOculonCamera::Request> FakeOculonCamera::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// Works on the copy from requests() and so formats without the lock. Setting GainValue to 3 reads
// "set GainValue=3"; a set without a "Value" ends in "=null".
std::vector<std::string> FakeOculonCamera::sequence() const {
    std::vector<std::string> lines;
    for (const Request& request : requests()) {
        if (request.method == "Camera:AutoColorMatching")
            lines.push_back("acm " + request.params.get("action", "").asString());
        else if (request.method == "Camera:get")
            lines.push_back("get " + request.params.get("Cmd", "").asString());
        else
            lines.push_back("set " + request.params.get("Cmd", "").asString() + "=" +
                            compact(request.params.get("Value", Json::Value())));
    }
    return lines;
}

void FakeOculonCamera::clearRequests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

std::string FakeOculonCamera::resolution() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resolution;
}

// Called with m_mutex held, through itemAnswer(), so it must not lock it again. A scripted text
// goes before the drawn frame.
std::string FakeOculonCamera::frameText() {
    if (m_frameText)
        return *m_frameText;
    // A resolution seen for the first time gets an empty entry, which means not drawn yet. Each
    // resolution text is therefore encoded once and reused by later frames.
    std::string& drawn = m_drawnFrames[m_resolution];
    if (drawn.empty()) {
        const auto [width, height] = sizeOf(m_resolution);
        const std::vector<std::uint8_t> jpeg = drawnJpeg(width, height);
        drawn = Common::base64Encode(jpeg.data(), jpeg.size());
    }
    return drawn;
}

// The caller holds m_mutex. A set whose "Value" is missing or of the wrong type leaves the stored
// value as it was and still answers "Success".
Json::Value FakeOculonCamera::itemAnswer(const std::string& method, const std::string& item,
                                         const Json::Value& params) {
    const bool set = method == "Camera:set";
    const Json::Value value = params.get("Value", Json::Value());
    Json::Value answer;
    // The status flags stand beside "Status" itself, not under an inner "result" as the other
    // items' answers do.
    if (item == "Status") {
        Json::Value status(Json::objectValue);
        status["Status"] = "Success";
        status["CameraModuleIsExist"] = m_exists;
        status["CameraModuleIsIDLE"] = m_idle;
        return status;
    }
    if (item == "ShutterTime") {
        if (set && value.isInt())
            m_shutter = value.asInt();
        answer = m_shutter;
    } else if (item == "GainValue") {
        if (set && value.isInt())
            m_gain = value.asInt();
        answer = m_gain;
    } else if (item == "LensSelect") {
        if (set && value.isInt())
            m_lens = value.asInt();
        answer = m_lens;
    } else if (item == "Resolution") {
        if (set && value.isString())
            m_resolution = value.asString();
        answer = m_resolution;
    } else if (item == "Lock3A") {
        answer = 1;
    } else if (item == "Version") {
        answer = m_version;
    } else if (item == "CameraSN") {
        answer = m_serial;
    } else if (item == "Frame") {
        answer = frameText();
    } else {
        Json::Value refusal(Json::objectValue);
        refusal["Status"] = "Failed";
        refusal["message"] = "unknown item " + item;
        return refusal;
    }
    Json::Value result(Json::objectValue);
    result["Status"] = "Success";
    // Only a get carries the value; a set is answered with the bare status.
    if (!set)
        result["result"] = answer;
    return result;
}

// Runs on the projector's thread. An empty return means that nothing is sent now, for a silent
// item or a held run.
std::vector<std::string> FakeOculonCamera::answer(const FakeJsonRpcProjector::Request& request) {
    const Json::Value value = JsonRpcPeer::parse(request.text);
    const std::string method = value.get("method", "").asString();
    const Json::Value params = value.get("params", Json::Value());
    const JsonRpcPeer::Request peerRequest{request.connection, request.text};
    Json::Value result;
    // Both flags are set under the lock but acted on after it, so the projector isn't called with
    // m_mutex held.
    bool holdThis = false;
    bool releaseRuns = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before any script is looked at, so silenced and refused requests show up in
        // requests() too.
        m_requests.push_back({method, params, request.life, request.connection});
        if (method == "Camera:AutoColorMatching") {
            const std::string action = params.get("action", "").asString();
            // Looking the action up with count() first keeps an unknown one from being added to
            // the table; it gets an empty object.
            result = m_acmAnswers.count(action) ? m_acmAnswers[action] : Json::Value(Json::objectValue);
            holdThis = action == "run" && m_holdRuns;
            releaseRuns = action == "cancel";
        } else {
            const std::string item = params.get("Cmd", "").asString();
            const auto scripted = m_scripts.find(item);
            // A scripted item never reaches itemAnswer(), so a set answered by a script leaves
            // gain, lens, shutter and resolution unchanged.
            if (scripted != m_scripts.end()) {
                const Scripted& s = scripted->second;
                if (s.kind == Scripted::Kind::Silence)
                    return {};
                if (s.kind == Scripted::Kind::Result) {
                    result = s.result;
                } else {
                    result = Json::Value(Json::objectValue);
                    result["Status"] = s.status;
                    if (s.message)
                        result["message"] = *s.message;
                }
            } else {
                result = itemAnswer(method, item, params);
            }
        }
    }
    // Built before holding, so a held run keeps the result chosen on arrival even if
    // setColorMatchingAnswer() changes it later.
    std::vector<std::string> sends{JsonRpcPeer::replyTo(peerRequest, result)};
    if (holdThis) {
        m_projector.hold(request, std::move(sends));
        return {};
    }
    // Doesn't depend on m_holdRuns, since runs may still be held from before it was switched off.
    // The release comes before the cancel's own reply is returned.
    if (releaseRuns)
        m_projector.releaseHeld();
    return sends;
}

}  // namespace PlyraTest
