#pragma once

#include "DeviceManager/Ombrin/patterns/OmbrinUploadTestPattern.h"
#include <memory>

/// The uploaded-image interface of the OEM-built projectors: the family's, uploading to
/// "/cgi-bin/upload.cgi" as "image.PNG".
///
/// Thread rule: as the family's.
class DaventaUploadTestPattern : public OmbrinUploadTestPattern {
public:
    DaventaUploadTestPattern(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    ~DaventaUploadTestPattern() override;

private:
    /// "/cgi-bin/upload.cgi", "image", ".PNG" on the projector's IP address.
    Halvane::Device::UploadInfo getUploadInfo() const override;
};
