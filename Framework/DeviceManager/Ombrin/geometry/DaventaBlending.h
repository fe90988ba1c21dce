#pragma once

#include "DeviceManager/Ombrin/geometry/OmbrinBlending.h"
#include <memory>
#include <string>

/// The white-level blending interface of the OEM-built projectors: blends go up as PNG files to
/// "/cgi-bin/upload.cgi" and are only shown ("geometry:show"); the device stores the blend
/// shown last on request (RunSaveLastSetWhiteLevelBlend), through the save record this
/// interface keeps.
///
/// Thread rule: as the family's blending; the save record takes its own lock.
class DaventaBlending : public OmbrinBlending {
public:
    /// Asks the device's MAC address, which names it in the save record's log lines.
    DaventaBlending(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    ~DaventaBlending() override;

    /// The projector's address, ".downloaded_blend", ".PNG".
    std::string filenameForDownload() override;
    /// "/cgi-bin/upload.cgi", "blendW", ".PNG", shown with "geometry:show".
    Halvane::Device::UploadInfo getUploadInfo() override;
    /// "geometry:show" {"type", "srcName"}, waiting 30 s; the location and the name are not
    /// sent. The interpreter's failures (a time-out among them) pass through.
    Jaydev::DeviceMessage postUploadSendMethod(Halvane::Device::UploadInfo info, int location, const std::string& name,
                                               const Halvane::FileUploadId& id) override;

    /// ".PNG".
    static std::string fileExtension();
};
