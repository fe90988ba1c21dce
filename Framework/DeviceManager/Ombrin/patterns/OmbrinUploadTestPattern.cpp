/*
 * Encodes an image as PNG in memory, uploads it to the projector over HTTP and then asks the
 * projector to display the uploaded file. The identifier returned by the upload links the two
 * steps, since it becomes the source name in the display request. While a script is being
 * recorded, a copy of the image is also written to the diagnostics folder and the upload is logged
 * between those steps. Failures reach the caller as exceptions, not through the return value.
 */
#include "DeviceManager/Ombrin/patterns/OmbrinUploadTestPattern.h"

#include "DeviceManager/Ombrin/device/OmbrinSettings.h"
#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "DeviceManager/Ombrin/geometry/GeometryCommands.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/script/K7QScriptRecorder.h"
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "Communicator/DeviceException.h"
#include "Device/Exceptions.h"
#include "Devices/DeviceDiagnostics.h"
#include "devflags/Instrumentation.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include <json/json.h>
#include <log4cxx/logger.h>
#include <chrono>
#include <optional>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinUploadTestPattern");

const char* const kSourceFile = "Framework/DeviceManager/Ombrin/OmbrinUploadTestPattern";
constexpr unsigned kDisplayTimeoutMs = 30000;
// Raised both when encoding fails and when the projector refuses the display. Only the refusal
// also writes an error to the log, with the projector's message.
constexpr wchar_t kNotDisplayed[] = L"Unable to encode the test pattern as PNG";

}  // namespace

OmbrinUploadTestPattern::OmbrinUploadTestPattern(Device* device)
    : UploadTestPatternInterface(device), m_interpreter(Ombrin::makeInterpreterFor(device)), m_constructionFlag(true) {}

OmbrinUploadTestPattern::OmbrinUploadTestPattern(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : UploadTestPatternInterface(device), m_interpreter(std::move(interpreter)) {}

OmbrinUploadTestPattern::OmbrinUploadTestPattern(std::shared_ptr<Jaydev::JsonInterpreter> interpreter,
                                                 bool constructionFlag)
    : UploadTestPatternInterface(nullptr), m_interpreter(std::move(interpreter)), m_constructionFlag(constructionFlag) {
}

OmbrinUploadTestPattern::~OmbrinUploadTestPattern() = default;

// Virtual and called afresh for each upload, so a derived class can change the target and the host
// follows the device's current address.
Halvane::Device::UploadInfo OmbrinUploadTestPattern::getUploadInfo() const {
    Halvane::Device::UploadInfo info;
    info.host = Ombrin::Geometry::ipAddressOf(getDevice());
    info.remotePath = "/cgi-bin/upload";
    info.remoteFileType = "remote";
    info.remoteFileExtension = ".PNG";
    return info;
}

int OmbrinUploadTestPattern::uploadTestPattern(const image_t& image, const std::wstring& fileName, const std::wstring&,
                                               int) {
    if (!fileName.empty())
        throw DeviceException(kSourceFile, __LINE__,
                              L"Deprecated API parameter; filename is no longer accepted, only image_t");
    return uploadAndDisplayImage(image, Halvane::DeviceFramework2::Device::Drawing::PreWarp, false);
}

int OmbrinUploadTestPattern::uploadAndDisplayImage(const image_t& image,
                                                   Halvane::DeviceFramework2::Device::Drawing::Layer layer, bool sync) {
    Instrumentation scope("OmbrinUploadTestPattern::uploadAndDisplayImage",
                          OmbrinSettings::ombrinInstrumentation.value());
    const Halvane::Device::UploadInfo info = getUploadInfo();
    std::vector<std::uint8_t> png;
    // The whole image is encoded before any traffic starts, so a failure here leaves the
    // projector's display as it was.
    if (!writePngToBuffer(png, image))
        throw DeviceException(kSourceFile, __LINE__, kNotDisplayed);
    const Halvane::FileUploadId id = CurlFunctions::uploadData(info, png.data(), png.size(), logger);
    // Taken directly after the upload and kept, because the recorded script entry below needs this
    // duration.
    const std::int64_t uploadMs = scope.lap("upload test pattern");

    // Recording is a side step: with an empty path or a failed write the log entry is skipped, and
    // the display request is still sent. The && order also means nothing is written to an empty
    // path.
    if (Halvane::K7QScript::isRecording(logger)) {
        const std::wstring path = Halvane::DeviceDiagnostics::createTimestampedDiagnosticsDataFilename(
            Common::utf8ToWide(Halvane::K7QScript::getOutputFilename(info, id)));
        if (!path.empty() && writePngFile(Common::wideToUtf8(path), image))
            Halvane::K7QScript::logUploadDetails(
                logger, Halvane::K7QScript::createUploadObject(info, id, std::filesystem::path(path),
                                                               std::chrono::milliseconds(uploadMs)));
        scope.lap("save test pattern to diagnostics folder");
    }

    Json::Value params(Json::objectValue);
    params["type"] = "remote";
    // Must be the identifier of the upload above, as this is how the projector finds the file to
    // show.
    params["srcName"] = id.value();
    params["format"] = "PNG";
    params["location"] = layer < 3 ? "pre" : "post";
    params["sync"] = sync;
    // The time-out exchange throws an error reply as a parse failure; both count as a refusal.
    std::optional<std::string> error;
    // A refusal can arrive as an error reply or as a HalvaneParseException, and both end up in the
    // same optional text. Other exceptions are not caught here and go straight to the caller.
    try {
        const Jaydev::DeviceMessage reply =
            Ombrin::Geometry::interpreterOf(m_interpreter, "Test-pattern")
                .sendMethodMsgWithTimeout("testPattern:display", params, kDisplayTimeoutMs);
        if (reply.isResultError())
            error = reply.toString();
    } catch (const HalvaneParseException& e) {
        error = Common::wideToUtf8(e.getMessage());
    }
    // Recorded before the error check, so refused displays are timed as well.
    scope.lap("display test pattern");
    if (error) {
        LOG4CXX_ERROR(logger, "testPattern:display error. Message: " << *error);
        // The caller has to learn that the projector shows something else.
        throw DeviceException(kSourceFile, __LINE__, kNotDisplayed);
    }
    // The value is the same for every successful call and identifies no slot; success is simply
    // the absence of an exception.
    return -1;
}
