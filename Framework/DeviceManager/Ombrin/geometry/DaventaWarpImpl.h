#pragma once

#include "DeviceManager/Ombrin/geometry/DaventaCodec.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarpImpl.h"
#include <memory>
#include <string>

/// The warp implementation of the OEM-built projectors: a warp travels as the OEM codec's PFM
/// file within the limits of the projector's subfamily, goes up to "/cgi-bin/upload.cgi" and is
/// then only shown ("geometry:show"); the device stores the warp shown last on request
/// (RunSaveLastSetWarp), through the save record this class attaches. Downloaded warps are read
/// back from the XML after the PFM data, downloaded blends from the "xml" chunk of a PNG.
///
/// Thread rule: as the family's; the limits are fixed at construction, so encodes of different
/// records may run on different threads.
class DaventaWarpImpl : public OmbrinWarpImpl {
public:
    /// `deviceLabel` (UTF-8, the model) names the device in the save record's log lines.
    DaventaWarpImpl(std::shared_ptr<Jaydev::JsonInterpreter> interpreter,
                    Halvane::DaventaCodecLib::Constraints constraints, const std::string& deviceLabel);
    ~DaventaWarpImpl() override;

    /// The OEM codec's file into the record: status 2 and its segments (a warp beyond the limits
    /// still encodes). A codec failure is logged ("Caught exception while encoding: ") and sets
    /// status 1, the bytes left as they were and the codec's cross segments kept. The request
    /// numbers are not read: an OEM encode is never stale.
    void encodeBinaryWarp(WarpParams& params,
                          const Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters& encode,
                          int requestNumber, const std::atomic<int>* currentRequest) override;
    /// The UTF-8 text after the PFM data; empty for anything else.
    std::wstring decodeWarpXmlPayload(const std::vector<std::uint8_t>& bytes) override;
    /// The "xml" text chunk of a PNG; empty when there is none.
    std::wstring decodeBlendXmlPayload(const std::vector<std::uint8_t>& bytes) override;
    /// host + ".downloaded_blend" + ".PFM".
    std::string filenameForDownload(const std::string& host) override;
    /// "/cgi-bin/upload.cgi", `fileType`, ".PFM", shown with "geometry:show"; never a signature.
    Halvane::Device::UploadInfo getUploadInfo(const std::string& host, const std::string& fileType,
                                              const std::optional<std::string>& signature) override;
    /// "geometry:show" {"type", "srcName"} with the interpreter's time-out; errors come back in
    /// the reply.
    Jaydev::DeviceMessage postUploadSendMethod(const Halvane::Device::UploadInfo& info, const WarpParams& params,
                                               const Halvane::FileUploadId& id) override;

    /// ".PFM".
    static std::string fileExtension();
    const Halvane::DaventaCodecLib::Constraints& constraints() const { return m_constraints; }

private:
    const Halvane::DaventaCodecLib::Constraints m_constraints;
};
