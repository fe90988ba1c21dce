/*
 * Describes where a black-level blend is uploaded: both constructors pass their arguments straight
 * to the base class, and getUploadInfo fills a new record on each call.
 */
#include "DeviceManager/Ombrin/geometry/QXRBlackLevelBlending.h"

#include "DeviceManager/Ombrin/geometry/GeometryCommands.h"

QXRBlackLevelBlending::QXRBlackLevelBlending(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : OmbrinBlackLevelBlending(device, std::move(interpreter)) {}

QXRBlackLevelBlending::QXRBlackLevelBlending(std::shared_ptr<Jaydev::JsonInterpreter> interpreter,
                                             bool constructionFlag)
    : OmbrinBlackLevelBlending(std::move(interpreter), constructionFlag) {}

QXRBlackLevelBlending::~QXRBlackLevelBlending() = default;

Halvane::Device::UploadInfo QXRBlackLevelBlending::getUploadInfo() {
    Halvane::Device::UploadInfo info;
    // The host is asked of the device on each call and not kept here; the other fields set are
    // fixed.
    info.host = Ombrin::Geometry::ipAddressOf(getDevice());
    info.remotePath = "/cgi-bin/upload.cgi";
    info.remoteFileType = "blendB";
    info.remoteFileExtension = ".PNG";
    return info;
}
