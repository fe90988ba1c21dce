#include "DeviceManager/Ombrin/geometry/DaventaBlending.h"

#include "DeviceManager/Ombrin/commands/GeometrySaveInfo.h"
#include "DeviceManager/Ombrin/geometry/GeometryCommands.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "DeviceHub/Device.h"
#include "Common/Utf.h"
#include <json/json.h>

namespace {

constexpr char kOwner[] = "Blend";  // names the interpreter in its absence
constexpr char kExtension[] = ".PNG";
constexpr unsigned kShowTimeoutMs = 30000;

}  // namespace

DaventaBlending::DaventaBlending(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : OmbrinBlending(device, std::move(interpreter)) {
    const std::string mac = device ? Common::wideToUtf8(device->getMac()) : std::string();
    auto record = std::make_unique<GeometrySaveInfo>();
    record->reset(mac, "blendW", m_interpreter);
    m_saveInfo = std::move(record);
}

DaventaBlending::~DaventaBlending() = default;

std::string DaventaBlending::fileExtension() {
    return kExtension;
}

std::string DaventaBlending::filenameForDownload() {
    return Ombrin::Geometry::ipAddressOf(getDevice()) + ".downloaded_blend" + fileExtension();
}

Halvane::Device::UploadInfo DaventaBlending::getUploadInfo() {
    Halvane::Device::UploadInfo info;
    info.host = Ombrin::Geometry::ipAddressOf(getDevice());
    info.remotePath = "/cgi-bin/upload.cgi";
    info.remoteFileType = "blendW";
    info.remoteFileExtension = kExtension;
    info.postUploadMethod = "geometry:show";
    return info;
}

Jaydev::DeviceMessage DaventaBlending::postUploadSendMethod(Halvane::Device::UploadInfo info, int, const std::string&,
                                                            const Halvane::FileUploadId& id) {
    Json::Value request(Json::objectValue);
    request["type"] = info.remoteFileType;
    request["srcName"] = id.value();
    return Ombrin::Geometry::interpreterOf(m_interpreter, kOwner)
        .sendMethodMsgWithTimeout(info.postUploadMethod, request, kShowTimeoutMs);
}
