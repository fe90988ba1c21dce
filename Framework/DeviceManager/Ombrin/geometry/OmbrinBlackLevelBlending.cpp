#include "DeviceManager/Ombrin/geometry/OmbrinBlackLevelBlending.h"

#include "DeviceManager/Ombrin/device/OmbrinSettings.h"
#include "DeviceManager/Ombrin/geometry/GeometryCommands.h"
#include "DeviceManager/Ombrin/script/K7QScriptRecorder.h"
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "Communicator/DeviceException.h"
#include "Device/Exceptions.h"
#include "Devices/DeviceDiagnostics.h"
#include "DeviceHub/Device.h"
#include "devflags/Instrumentation.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include <json/json.h>
#include <log4cxx/logger.h>

namespace {

using Ombrin::Geometry::interpreterOf;
constexpr char kOwner[] = "Black-level";  // names the interpreter in its absence
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinBlackLevelBlending");

const char* const kSourceFile = "Framework/DeviceManager/Ombrin/OmbrinBlackLevelBlending";
constexpr char kExtension[] = ".K7VL";
constexpr char kBlackLevelItem[] = "EBB+SLCT";

namespace D2 = Halvane::DeviceFramework2::Device;

}  // namespace

OmbrinBlackLevelBlending::OmbrinBlackLevelBlending(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : BlackLevelInterface(device), m_interpreter(std::move(interpreter)) {}

OmbrinBlackLevelBlending::OmbrinBlackLevelBlending(std::shared_ptr<Jaydev::JsonInterpreter> interpreter,
                                                   bool constructionFlag)
    : BlackLevelInterface(nullptr), m_interpreter(std::move(interpreter)), m_constructionFlag(constructionFlag) {}

OmbrinBlackLevelBlending::~OmbrinBlackLevelBlending() = default;

std::string OmbrinBlackLevelBlending::fileExtension() {
    return kExtension;
}

void OmbrinBlackLevelBlending::previewBlacklevel(int location, BlackLevelProxy* blackLevel) {
    saveOrPreviewBlend(location, blackLevel, true);
}

void OmbrinBlackLevelBlending::saveBlacklevel(int location, BlackLevelProxy* blackLevel) {
    saveOrPreviewBlend(location, blackLevel, false);
}

int OmbrinBlackLevelBlending::saveOrPreviewBlend(int, BlackLevelProxy*, bool) {
    throw HalvaneExceptionRuntime(kSourceFile, __LINE__,
                                  L"no longer supported; use DF2 Geometry::EncodeBlackLevelColorBlend()");
}

Halvane::Device::UploadInfo OmbrinBlackLevelBlending::getUploadInfo() {
    Halvane::Device::UploadInfo info;
    info.host = Ombrin::Geometry::ipAddressOf(getDevice());
    info.remotePath = "/cgi-bin/geometry";
    info.remoteFileType = "blendB";
    info.remoteFileExtension = kExtension;
    return info;
}

void OmbrinBlackLevelBlending::setBlend(const D2::Geometry::SetBlendParams& params) {
    Instrumentation scope("OmbrinBlackLevelBlending::setBlend", OmbrinSettings::ombrinInstrumentation.value());
    const Halvane::Device::UploadInfo info = getUploadInfo();
    const std::vector<std::uint8_t>& bytes = params.result.bytes;
    // A failed upload ends here: the projector would otherwise store the black level it
    // received last in the new location.
    const Halvane::FileUploadId id = CurlFunctions::uploadData(info, bytes.data(), bytes.size(), logger);
    const Device* device = getDevice();
    const std::string uid = device ? Common::wideToUtf8(device->getUID()) : std::string();
    scope.lap("Upload data for projector" + uid);

    // The geometry program takes the file by its type: the request names no upload.
    Json::Value request(Json::objectValue);
    request["type"] = info.remoteFileType;
    request["idx"] = params.location;
    request["name"] = params.result.name;
    const Jaydev::DeviceMessage reply =
        interpreterOf(m_interpreter, kOwner).sendMethodMsg("geometry:showSave", request);
    const bool refused = reply.isResultError();
    if (refused)
        LOG4CXX_WARN(logger, "geometry:showSave error (blendB, "
                                 << params.location << ", " << params.result.name
                                 << "). Message: " << Ombrin::Geometry::replyText(reply));
    scope.lap("Save blend for projector" + uid);
    if (Halvane::K7QScript::isRecording(logger))
        Halvane::DeviceDiagnostics::writeTimestampedDiagnosticsDataFile(
            Common::utf8ToWide(Halvane::K7QScript::getOutputFilename(info, id)), bytes);
    if (refused)
        throw DeviceException(kSourceFile, __LINE__, L"Failed to transfer black-level blend");
}

std::vector<TestPatternItem> OmbrinBlackLevelBlending::getBlackLevelBlendNamesAndLocations() {
    Ombrin::Geometry::getItemNamesAndMemoryLocations(interpreterOf(m_interpreter, kOwner), kBlackLevelItem, m_list,
                                                     logger);
    return m_list;
}

int OmbrinBlackLevelBlending::getBlackLevelLocation() {
    return Ombrin::Geometry::getActiveMemoryLocation(interpreterOf(m_interpreter, kOwner), kBlackLevelItem,
                                                     "getBlackLevelLocation", logger);
}

void OmbrinBlackLevelBlending::selectBlackLevel(int location) {
    Ombrin::Geometry::selectMemoryLocation(interpreterOf(m_interpreter, kOwner), kBlackLevelItem, location,
                                           "selectBlackLevel", logger);
}
