/*
 * Fills in where and as what a test image is uploaded: a fixed path, name and extension, with the
 * host taken from the device's IP address anew on each request.
 */
#include "DeviceManager/Ombrin/patterns/DaventaUploadTestPattern.h"

#include "DeviceManager/Ombrin/geometry/GeometryCommands.h"

DaventaUploadTestPattern::DaventaUploadTestPattern(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : OmbrinUploadTestPattern(device, std::move(interpreter)) {}

DaventaUploadTestPattern::~DaventaUploadTestPattern() = default;

Halvane::Device::UploadInfo DaventaUploadTestPattern::getUploadInfo() const {
    Halvane::Device::UploadInfo info;
    info.host = Ombrin::Geometry::ipAddressOf(getDevice());
    info.remotePath = "/cgi-bin/upload.cgi";
    info.remoteFileType = "image";
    info.remoteFileExtension = ".PNG";
    return info;
}
