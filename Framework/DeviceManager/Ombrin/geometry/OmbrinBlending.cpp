#include "DeviceManager/Ombrin/geometry/OmbrinBlending.h"

#include "DeviceManager/Ombrin/commands/GeometrySaveInfo.h"
#include "DeviceManager/Ombrin/device/OmbrinSettings.h"
#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "DeviceManager/Ombrin/geometry/GeometryCommands.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "DeviceManager/Ombrin/script/K7QScriptRecorder.h"
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "Communicator/DeviceException.h"
#include "Device/Exceptions.h"
#include "Devices/BlendTools.h"
#include "Devices/DeviceDiagnostics.h"
#include "Devices/Proxies.h"
#include "devflags/Instrumentation.h"
#include "devflags/TimingProfile.h"
#include "Common/Utf.h"
#include <json/json.h>
#include <log4cxx/logger.h>
#include <chrono>

namespace {

using Ombrin::Geometry::interpreterOf;
constexpr char kOwner[] = "Blend";  // names the interpreter in its absence
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinBlending");

const char* const kSourceFile = "Framework/DeviceManager/Ombrin/OmbrinBlending";
constexpr char kExtension[] = ".K7VB";
constexpr char kBlendLocationItem[] = "EBL+SLCT";

namespace D2 = Halvane::DeviceFramework2::Device;

const GrayscaleImage* imageOf(const BlendProxy* proxy) {
    return proxy ? proxy->getImage() : nullptr;
}

}  // namespace

OmbrinBlending::OmbrinBlending(Device* device)
    : BlendingInterface(device), m_interpreter(Ombrin::makeInterpreterFor(device)), m_constructionFlag(true) {}

OmbrinBlending::OmbrinBlending(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : BlendingInterface(device), m_interpreter(std::move(interpreter)) {}

OmbrinBlending::OmbrinBlending(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : BlendingInterface(nullptr), m_interpreter(std::move(interpreter)), m_constructionFlag(constructionFlag) {}

OmbrinBlending::~OmbrinBlending() = default;

std::string OmbrinBlending::fileExtension() {
    return kExtension;
}

void OmbrinBlending::saveBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                               BlendProxy* blend, BlendProxy* uniformity) {
    saveOrPreviewBlend(location, mesh, mask, screenMask, blend, uniformity, false);
}

void OmbrinBlending::previewBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                                  BlendProxy* blend, BlendProxy* uniformity) {
    saveOrPreviewBlend(location, mesh, mask, screenMask, blend, uniformity, true);
}

int OmbrinBlending::saveOrPreviewBlend(int location, MeshProxy*, BlendProxy* mask, BlendProxy* screenMask,
                                       BlendProxy* blend, BlendProxy* uniformity, bool) {
    // The projector shows and stores a blend in one request: preview and save are the same.
    Instrumentation scope("OmbrinBlending::saveOrPreviewBlend", OmbrinSettings::ombrinInstrumentation.value());
    LOG4CXX_DEBUG(logger, "OmbrinBlending::saveOrPreviewBlend Begin");
    D2::Geometry::BlendParams params;
    params.image = BlendTools::createImage(imageOf(blend), imageOf(uniformity), imageOf(mask), imageOf(screenMask));

    std::wstring xml = L"<whiteblend>";
    std::wstring name = L"Empty";
    // The last proxy given names the blend.
    for (const BlendProxy* proxy : {blend, mask, screenMask, uniformity}) {
        if (!proxy)
            continue;
        xml += proxy->getXml();
        name = proxy->getName();
    }
    xml += L"</whiteblend>";
    params.xml = Common::wideToUtf8(xml);
    params.name = Common::wideToUtf8(name);

    const std::shared_ptr<D2::Geometry::BlendEncodeResult> encoded =
        Ombrin::Geometry::resultOf(getDevice(), D2::Geometry::EncodeBlend(params));
    if (!encoded)
        D2::throwResultNotAvailable(D2::Geometry::EncodeBlend(params));
    scope.lap("encode Blend");

    D2::Geometry::SetBlendParams set;
    set.result = *encoded;
    set.location = location;
    D2::execSync(Ombrin::Geometry::commandDeviceOf(getDevice()), D2::Geometry::SetBlend(std::move(set)));
    scope.lap("set Blend");
    return 0;
}

void OmbrinBlending::setBlend(const D2::Geometry::SetBlendParams& params) {
    Instrumentation scope("OmbrinBlending::setBlend", OmbrinSettings::ombrinInstrumentation.value());
    const Halvane::Device::UploadInfo info = getUploadInfo();
    const std::vector<std::uint8_t>& bytes = params.result.bytes;
    const Halvane::FileUploadId id = CurlFunctions::uploadData(info, bytes.data(), bytes.size(), logger);
    if (m_saveInfo)
        m_saveInfo->setLastSet(id.value());
    const std::int64_t uploadMs = scope.lap("upload blend");
    const std::string payloadName = Halvane::K7QScript::getOutputFilename(info, id);
    if (Halvane::K7QScript::isRecording(logger)) {
        Halvane::K7QScript::recordUpload(logger, info, id, bytes.data(), bytes.size(),
                                         std::chrono::milliseconds(uploadMs));
        scope.lap("save blend to diagnostics folder");
    }
    if (OmbrinSettings::logBlendEncodingStats.value()) {
        const std::string& stats = params.result.statistics;
        Halvane::DeviceDiagnostics::writeTimestampedDiagnosticsDataFile(Common::utf8ToWide(payloadName + ".stats"),
                                                                        stats.data(), stats.size());
    }
    const Jaydev::DeviceMessage reply = postUploadSendMethod(info, params.location, params.result.name, id);
    if (reply.isResultError()) {
        LOG4CXX_WARN(logger, info.postUploadMethod << " error (blend, " << params.location << ", " << params.result.name
                                                   << "). Message: " << Ombrin::Geometry::replyText(reply));
        // The caller has to learn that the projector did not take the blend.
        throw DeviceException(kSourceFile, __LINE__, L"Failed to transfer blend");
    }
}

std::string OmbrinBlending::filenameForDownload() {
    return Ombrin::Geometry::ipAddressOf(getDevice()) + ".downloaded_blend" + fileExtension();
}

Halvane::Device::UploadInfo OmbrinBlending::getUploadInfo() {
    Halvane::Device::UploadInfo info;
    info.host = Ombrin::Geometry::ipAddressOf(getDevice());
    info.remotePath = "/cgi-bin/upload";
    info.remoteFileType = "blendW";
    info.remoteFileExtension = kExtension;
    info.postUploadMethod = "geometry:showSave";
    return info;
}

Jaydev::DeviceMessage OmbrinBlending::postUploadSendMethod(Halvane::Device::UploadInfo info, int location,
                                                           const std::string& name, const Halvane::FileUploadId& id) {
    Json::Value request(Json::objectValue);
    request["type"] = info.remoteFileType;
    request["idx"] = location;
    request["name"] = name;
    request["srcName"] = id.value();
    return interpreterOf(m_interpreter, kOwner).sendMethodMsg(info.postUploadMethod, request);
}

void OmbrinBlending::nameBlend(int location, const std::wstring& name) {
    Json::Value request(Json::objectValue);
    request["type"] = "blendW";
    request["idx"] = location;
    request["name"] = Common::wideToUtf8(name);
    const Jaydev::DeviceMessage reply = interpreterOf(m_interpreter, kOwner).sendMethodMsg("geometry:rename", request);
    if (reply.isResultError())
        LOG4CXX_WARN(logger, "geometry:rename (nameBlend("
                                 << location << ", " << Common::wideToUtf8(name)
                                 << ")) error. Message: " << Ombrin::Geometry::replyText(reply));
}

void OmbrinBlending::deleteBlend(int) {
    LOG4CXX_WARN(logger, "This method is not yet implemented");
}

void OmbrinBlending::showBlend() {
    LOG4CXX_WARN(logger, "This method is not yet implemented");
}

void OmbrinBlending::showUniformity() {
    LOG4CXX_WARN(logger, "This method is not yet implemented");
}

void OmbrinBlending::selectBlend(int location) {
    Ombrin::Geometry::selectMemoryLocation(interpreterOf(m_interpreter, kOwner), kBlendLocationItem, location,
                                           "selectBlend", logger);
}

int OmbrinBlending::getBlendLocation() {
    return Ombrin::Geometry::getActiveMemoryLocation(interpreterOf(m_interpreter, kOwner), kBlendLocationItem,
                                                     "getBlendLocation", logger);
}

OmbrinBlending::GeometrySaveInfo& OmbrinBlending::saveInfo() {
    if (!m_saveInfo)
        throw D2::Exceptions::NullPtrException("Geometry save info is nullptr");
    return *m_saveInfo;
}

void OmbrinBlending::getWhiteLevelBlendSaveProgress(const std::string& commandName, std::int32_t& progress) {
    const Ombrin::Geometry::TimingCallbacks timing = Ombrin::Geometry::timingCallbacksOf(getDevice());
    collectTimingProfileSampleAndEmulate(timing.collector, timing.emulator, commandName, [&](Instrumentation&) {
        Halvane::DeviceFramework2::OmbrinDevice::implGetSaveProgress(commandName, progress, saveInfo());
    });
}

void OmbrinBlending::runSaveLastSetWhiteLevelBlend(const std::string& commandName,
                                                   const D2::Geometry::SaveLastSetGeometryParameters& parameters) {
    const Ombrin::Geometry::TimingCallbacks timing = Ombrin::Geometry::timingCallbacksOf(getDevice());
    collectTimingProfileSampleAndEmulate(timing.collector, timing.emulator, commandName, [&](Instrumentation&) {
        Halvane::DeviceFramework2::OmbrinDevice::implRunSaveLastSetGeometry(commandName, parameters, saveInfo());
    });
}
