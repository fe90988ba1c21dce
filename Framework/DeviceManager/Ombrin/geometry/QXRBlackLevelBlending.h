#pragma once

#include "DeviceManager/Ombrin/geometry/OmbrinBlackLevelBlending.h"
#include <memory>

/// The black-level interface of the web-service projectors: the family's, but the blend goes
/// up as a PNG to "/cgi-bin/upload.cgi" of the projector's service location (its GetIpAddress,
/// which names the scene), file type "blendB", extension ".PNG".
///
/// Thread rule: as the family's black-level interface.
class QXRBlackLevelBlending : public OmbrinBlackLevelBlending {
public:
    QXRBlackLevelBlending(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    QXRBlackLevelBlending(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    ~QXRBlackLevelBlending() override;

    /// The device's GetIpAddress, "/cgi-bin/upload.cgi", "blendB", ".PNG".
    Halvane::Device::UploadInfo getUploadInfo() override;
};
