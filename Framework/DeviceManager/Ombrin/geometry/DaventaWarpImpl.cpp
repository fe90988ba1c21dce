/*
 * Links the warp codec to a projector's upload interface. Encoding fills a WarpParams record with
 * the payload, segments and a status; getUploadInfo then describes where the file goes, and
 * postUploadSendMethod asks the projector to show it by its upload id. The decode methods go the
 * other way and recover XML text from downloaded bytes. Codec exceptions end in the record's
 * status, while a missing interpreter raises one when the show request is sent.
 */
#include "DeviceManager/Ombrin/geometry/DaventaWarpImpl.h"

#include "DeviceManager/Ombrin/codec/BinaryBuilder.h"
#include "DeviceManager/Ombrin/commands/GeometrySaveInfo.h"
#include "DeviceManager/Ombrin/geometry/GeometryCommands.h"
#include "DeviceManager/Ombrin/image/PfmHeader.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "Common/Utf.h"
#include <json/json.h>
#include <log4cxx/logger.h>
#include <exception>
#include <string_view>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Velkor.WarpImpl");

constexpr char kOwner[] = "Warp";  // names the interpreter in its absence
constexpr char kExtension[] = ".PFM";
constexpr char kUploadPath[] = "/cgi-bin/upload.cgi";
constexpr char kShowMethod[] = "geometry:show";
// 32768 bytes is no multiple of the codec's 12-byte grid point: 2730 points leave 8 bytes over.
// The codec's float-by-float path at chunk ends is therefore part of ordinary encoding.
constexpr std::uint64_t kChunkSize = 0x8000;

}  // namespace

DaventaWarpImpl::DaventaWarpImpl(std::shared_ptr<Jaydev::JsonInterpreter> interpreter,
                                 Halvane::DaventaCodecLib::Constraints constraints, const std::string& deviceLabel)
    : OmbrinWarpImpl(std::move(interpreter)), m_constraints(constraints) {
    m_saveInfo = std::make_unique<GeometrySaveInfo>();
    // Uses the member because the constructor's parameter was already moved from when the base was
    // initialised.
    m_saveInfo->reset(deviceLabel, "warp", m_interpreter);
}

DaventaWarpImpl::~DaventaWarpImpl() = default;

std::string DaventaWarpImpl::fileExtension() {
    return kExtension;
}

void DaventaWarpImpl::encodeBinaryWarp(WarpParams& params,
                                       const Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters& encode,
                                       int, const std::atomic<int>*) {
    try {
        Vento4CodecLib::BinaryBuilder builder(kChunkSize);
        // The codec writes straight into the record's segments, which is why those added before an
        // exception are still there afterwards.
        Halvane::DaventaCodecLib::encodeWarp(&builder, encode.forwardMap, encode.area, encode.xml, m_constraints,
                                             params.segments);
        std::uint64_t length = 0;
        const std::uint8_t* bytes = builder.concatenate(length);  // closes the last chunk first
        // Copies the bytes while the local builder is still alive. Nothing touches the record's
        // data before this point, so a failed encode leaves the previous bytes in place.
        params.data.assign(bytes, bytes + length);
        // Set last, so kEncoded implies that the data has been replaced.
        params.status = WarpParams::kEncoded;
    } catch (const std::exception& e) {
        // The codec's own exceptions derive from std::exception, so bad arguments and unmappable
        // grid points arrive here along with standard library failures such as exhausted memory.
        LOG4CXX_ERROR(logger, "Caught exception while encoding: " << e.what());
        params.status = WarpParams::kNotEncoded;
    }
}

std::wstring DaventaWarpImpl::decodeWarpXmlPayload(const std::vector<std::uint8_t>& bytes) {
    const PfmHeaderInfo header = parsePfmHeader(bytes.data(), bytes.size());
    // An end of 0 is taken as no PFM data, and an end at or past the size means no text follows. A
    // 4000-byte file whose data ends at 3900 yields the last 100 bytes.
    if (header.dataEnd == 0 || header.dataEnd >= bytes.size())
        return {};
    return Common::utf8ToWide(
        std::string_view(reinterpret_cast<const char*>(bytes.data()) + header.dataEnd, bytes.size() - header.dataEnd));
}

std::wstring DaventaWarpImpl::decodeBlendXmlPayload(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    readPngFromBuffer(bytes, text);
    return Common::utf8ToWide(text);
}

std::string DaventaWarpImpl::filenameForDownload(const std::string& host) {
    return host + ".downloaded_blend" + fileExtension();
}

// postUploadSendMethod reads the file type and the method name back from this record, so a change
// to either here also changes the request that follows the upload.
Halvane::Device::UploadInfo DaventaWarpImpl::getUploadInfo(const std::string& host, const std::string& fileType,
                                                           const std::optional<std::string>&) {
    Halvane::Device::UploadInfo info;
    info.host = host;
    info.remotePath = kUploadPath;
    info.remoteFileType = fileType;
    info.remoteFileExtension = kExtension;
    info.postUploadMethod = kShowMethod;
    return info;
}

Jaydev::DeviceMessage DaventaWarpImpl::postUploadSendMethod(const Halvane::Device::UploadInfo& info, const WarpParams&,
                                                            const Halvane::FileUploadId& id) {
    Json::Value request(Json::objectValue);
    request["type"] = info.remoteFileType;
    request["srcName"] = id.value();
    // interpreterOf raises NullPtrException, "Warp interpreter is nullptr", instead of letting a
    // null pointer be dereferenced.
    return Ombrin::Geometry::interpreterOf(m_interpreter, kOwner).sendMethodMsg(info.postUploadMethod, request);
}
