#include "DeviceManager/Ombrin/geometry/OmbrinWarpImpl.h"

#include "DeviceManager/Ombrin/codec/BinaryBuilder.h"
#include "DeviceManager/Ombrin/codec/Vento4Codec.h"
#include "DeviceManager/Ombrin/commands/GeometrySaveInfo.h"
#include "DeviceManager/Ombrin/device/OmbrinSettings.h"
#include "DeviceManager/Ombrin/geometry/GeometryCommands.h"
#include "DeviceManager/Ombrin/script/K7QScriptRecorder.h"
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "Communicator/DeviceException.h"
#include "Device/Exceptions.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "Transforms/JsonMesh.h"
#include "Transforms/VectorField.h"
#include "devflags/Instrumentation.h"
#include "Common/HalvaneException.h"
#include "Common/Numbers.h"
#include "Common/Utf.h"
#include <log4cxx/logger.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace {

using Ombrin::Geometry::interpreterOf;
constexpr char kOwner[] = "Warp";  // names the interpreter in its absence
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.WarpImpl");

constexpr char kExtension[] = ".K7VW";
constexpr char kUploadPath[] = "/cgi-bin/upload";
constexpr char kShowSaveMethod[] = "geometry:showSave";
constexpr std::uint64_t kChunkSize = 32768;
constexpr std::int32_t kMinimumVerticalStep = 147;
constexpr char kWarpLocationItem[] = "WRP+SLCT";
using Ombrin::Geometry::replyText;

void addDiagonals(OmbrinWarpImpl::WarpParams& params, const Halvane::Transforms::VectorField& field) {
    const std::int32_t w = field.getWidth();
    const std::int32_t h = field.getHeight();
    params.segments.push_back({0, 0, w, h});
    params.segments.push_back({0, h, w, 0});
}

/// Refuses a point whose written coordinates are not all finite: the projector's JSON has no
/// number for them. `withInput` covers the point's original position too.
void requireFinite(const Halvane::Transforms::ControlPoint& point, bool withInput, std::size_t index,
                   const wchar_t* what) {
    const bool finite = std::isfinite(point.getX()) && std::isfinite(point.getY()) &&
                        (!withInput || (std::isfinite(point.getOriginalX()) && std::isfinite(point.getOriginalY())));
    if (!finite)
        HALVANE_THROW(DeviceException, std::wstring(what) + L" " + std::to_wstring(index) + L" is not a finite number");
}

void appendXY(std::string& out, const char* name, float x, float y) {
    out += '"';
    out += name;
    out += "\":{\"x\":";
    out += Common::numberToString(x);
    out += ",\"y\":";
    out += Common::numberToString(y);
    out += '}';
}

}  // namespace

OmbrinWarpImpl::OmbrinWarpImpl(std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : m_interpreter(std::move(interpreter)) {}

OmbrinWarpImpl::~OmbrinWarpImpl() = default;

void OmbrinWarpImpl::encodeBinaryWarp(WarpParams& params,
                                      const Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters& encode,
                                      int requestNumber, const std::atomic<int>* currentRequest) {
    Instrumentation scope("OmbrinWarpImpl::encodeBinaryWarp", OmbrinSettings::ombrinInstrumentation.value());
    if (currentRequest && currentRequest->load() != requestNumber)
        return;
    if (!encode.forwardMap) {
        LOG4CXX_ERROR(logger, "Encode throw unknown exception");
        return;
    }
    const Halvane::Transforms::VectorField& field = *encode.forwardMap;
    try {
        Vento4CodecLib::BinaryBuilder builder(kChunkSize);
        std::unique_ptr<Vento4CodecLib::IVento4Codec, Vento4CodecLib::ReleaseCodec> codec(
            Vento4CodecLib::createVento4Codec());
        codec->setCancellation(requestNumber, currentRequest);
        Vento4CodecLib::Constraints constraints;
        constraints.minimumVerticalStep = kMinimumVerticalStep;
        if (encode.latencyOverride > 0)
            constraints.latencyLimit = encode.latencyOverride;
        const HRESULT result =
            codec->encodeWarp(builder, field, encode.area, OmbrinSettings::useUpdatedWarpHorizontalEncoding.value(),
                              Common::utf8ToUtf16(encode.xml), constraints);
        if (result == E_ABORT)
            return;
        if (result < 0) {
            LOG4CXX_ERROR(logger, "Encode failed: " << static_cast<std::int32_t>(result));
            addDiagonals(params, field);
            return;
        }
        if (result > 0) {
            params.status = WarpParams::kNotEncoded;
            return;
        }
        builder.flushChunk();
        std::uint64_t length = 0;
        const std::uint8_t* bytes = builder.concatenate(length);
        params.data.assign(bytes, bytes + length);
        params.status = WarpParams::kEncoded;
        params.segments.clear();
        codec->getWarpSegments(&params.segments);
    } catch (const Vento4CodecLib::WarpLimitationException& e) {
        LOG4CXX_ERROR(logger, "WarpLimitationsError: " << e.what());
        addDiagonals(params, field);
    } catch (...) {
        LOG4CXX_ERROR(logger, "Encode throw unknown exception");
        addDiagonals(params, field);
    }
}

void OmbrinWarpImpl::encodeJsonMeshWarp(
    WarpParams& params, const Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters& encode) {
    Instrumentation scope("OmbrinWarpImpl::encodeJsonMeshWarp", OmbrinSettings::ombrinInstrumentation.value());
    std::string text;
    if (encode.forwardMap) {
        const Halvane::Transforms::VectorField& field = *encode.forwardMap;
        const Halvane::Transforms::ControlPointList points = field.getControlPoints();
        for (std::size_t i = 0; i < points.size(); ++i)
            requireFinite(points[i], true, i, L"Warp control point");
        text = Halvane::Transforms::writeJsonMesh(field.getWidth(), field.getHeight(), points);
    } else {
        text = Halvane::Transforms::writeJsonMesh(0, 0, {});
    }
    params.data.assign(text.begin(), text.end());
    params.status = WarpParams::kEncoded;
}

std::string OmbrinWarpImpl::generateJsonConvergenceWarp(
    const Halvane::DeviceFramework2::Device::Geometry::ConvergenceWarpParameters& convergence) {
    Instrumentation scope("OmbrinWarpImpl::generateJsonConvergenceWarp", OmbrinSettings::ombrinInstrumentation.value());
    const std::size_t n = convergence.red.size();
    if (convergence.green.size() != n || convergence.blue.size() != n)
        throw std::invalid_argument("Convergence point lists differ in length");
    for (std::size_t i = 0; i < n; ++i) {
        requireFinite(convergence.red[i], true, i, L"Convergence point");
        requireFinite(convergence.green[i], false, i, L"Convergence point");
        requireFinite(convergence.blue[i], false, i, L"Convergence point");
    }
    std::string text = "{\"convergence\":{\"algorithm\":\"keystone\",\"width\":" + std::to_string(convergence.width) +
                       ",\"height\":" + std::to_string(convergence.height) + ",\"numPoints\":" + std::to_string(n) +
                       ",\"points\":[";
    for (std::size_t i = 0; i < n; ++i) {
        const auto& red = convergence.red[i];
        text += '{';
        appendXY(text, "input", red.getOriginalX(), red.getOriginalY());
        text += ',';
        appendXY(text, "red", red.getX(), red.getY());
        text += ',';
        appendXY(text, "green", convergence.green[i].getX(), convergence.green[i].getY());
        text += ',';
        appendXY(text, "blue", convergence.blue[i].getX(), convergence.blue[i].getY());
        text += '}';
        if (i + 1 < n)
            text += ',';
    }
    return text + "]}}";
}

std::string OmbrinWarpImpl::fileExtension() {
    return kExtension;
}

std::string OmbrinWarpImpl::filenameForDownload(const std::string& host) {
    return host + ".downloaded_warp" + fileExtension();
}

Halvane::Device::UploadInfo OmbrinWarpImpl::getUploadInfo(const std::string& host, const std::string& fileType,
                                                          const std::optional<std::string>& signature) {
    Halvane::Device::UploadInfo info;
    info.host = host;
    info.remotePath = kUploadPath;
    info.remoteFileType = fileType;
    info.remoteFileExtension = kExtension;
    info.postUploadMethod = kShowSaveMethod;
    info.signature = signature;
    return info;
}

std::wstring OmbrinWarpImpl::decodeWarpXmlPayload(const std::vector<std::uint8_t>& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    if (const auto function = Halvane::Transforms::createRadialBasisFunctionFromJsonMesh(text)) {
        std::wostringstream xml;
        xml.imbue(std::locale::classic());
        function->toXml(xml, 0, false);
        return xml.str();
    }
    std::unique_ptr<Vento4CodecLib::IVento4Codec, Vento4CodecLib::ReleaseCodec> codec(
        Vento4CodecLib::createVento4Codec());
    std::u16string name;
    if (codec->readFileName(bytes.data(), bytes.size(), name) != 0)
        return {};
    return Common::utf16ToWide(name);
}

std::wstring OmbrinWarpImpl::decodeBlendXmlPayload(const std::vector<std::uint8_t>& bytes) {
    return decodeWarpXmlPayload(bytes);
}

Jaydev::DeviceMessage OmbrinWarpImpl::postUploadSendMethod(const Halvane::Device::UploadInfo& info,
                                                           const WarpParams& params, const Halvane::FileUploadId& id) {
    Instrumentation scope("OmbrinWarpImpl::postUploadSendMethod", OmbrinSettings::ombrinInstrumentation.value());
    Json::Value request(Json::objectValue);
    request["type"] = info.remoteFileType;
    request["idx"] = params.idx;
    request["name"] = params.params.name;
    request["srcName"] = id.value();
    if (info.signature)
        request["signature"] = *info.signature;
    const int timeout = OmbrinSettings::ombrinGeometryShowSaveTimeoutInMs.value();
    return interpreterOf(m_interpreter, kOwner)
        .sendMethodMsgWithTimeout(info.postUploadMethod, request, static_cast<unsigned>(std::max(timeout, 0)));
}

bool OmbrinWarpImpl::sendWarp(const WarpParams& params, const std::string& host, const std::string& fileType,
                              const std::optional<std::string>& signature) {
    Instrumentation scope("OmbrinWarpImpl::sendWarp", OmbrinSettings::ombrinInstrumentation.value());
    const Halvane::Device::UploadInfo info = getUploadInfo(host, fileType, signature);
    const Halvane::FileUploadId id = CurlFunctions::uploadData(info, params.data.data(), params.data.size(), logger);
    if (m_saveInfo)
        m_saveInfo->setLastSet(id.value());
    const std::int64_t uploadMs = scope.lap("upload Warp");
    const std::string payloadName = Halvane::K7QScript::getOutputFilename(info, id);
    if (Halvane::K7QScript::isRecording(logger)) {
        Halvane::K7QScript::recordUpload(logger, info, id, params.data.data(), params.data.size(),
                                         std::chrono::milliseconds(uploadMs));
        scope.lap("save Warp to diagnostics folder");
    }
    // The time-out exchange throws an error reply as a parse failure; both count as an error.
    std::string error;
    try {
        const Jaydev::DeviceMessage reply = postUploadSendMethod(info, params, id);
        if (reply.isResultError())
            error = replyText(reply);
    } catch (const HalvaneParseException& e) {
        error = Common::wideToUtf8(e.getMessage());
    }
    if (!error.empty()) {
        LOG4CXX_INFO(logger, info.postUploadMethod << " error warp location " << params.idx
                                                   << " warpName = " << payloadName << " err = " << error);
        return false;
    }
    return true;
}

std::string OmbrinWarpImpl::getGeometryFileName(std::int32_t location, const std::string& type) {
    Json::Value request(Json::objectValue);
    request["type"] = type;
    request["idx"] = location;
    const Jaydev::DeviceMessage reply = interpreterOf(m_interpreter, kOwner).sendMethodMsg("geometry:recall", request);
    if (reply.isResultNullOrError()) {
        LOG4CXX_WARN(logger,
                     "geometry:recall(" << location << ", " << type << "))) error. Message: " << replyText(reply));
        return {};
    }
    const Json::Value result = reply.getParams();
    return result.isString() ? result.asString() : std::string();
}

void OmbrinWarpImpl::getItemNamesAndMemoryLocations(const std::string& itemCode,
                                                    std::vector<std::pair<int, std::wstring>>& list) {
    Ombrin::Geometry::getItemNamesAndMemoryLocations(interpreterOf(m_interpreter, kOwner), itemCode, list, logger);
}

int OmbrinWarpImpl::getWarpLocation() {
    return Ombrin::Geometry::getActiveMemoryLocation(interpreterOf(m_interpreter, kOwner), kWarpLocationItem,
                                                     "getWarpLocation", logger);
}

std::pair<int, int> OmbrinWarpImpl::getWarpMemLocRange() {
    Json::Value request(Json::objectValue);
    request["type"] = "warp";
    const Jaydev::DeviceMessage reply =
        interpreterOf(m_interpreter, kOwner).sendMethodMsg("geometry:getIndexList", request);
    const Json::Value result = reply.getParams();
    if (reply.isResultNullOrError() || !result.isArray() || result.empty() || !result[0].isIntegral() ||
        !result[result.size() - 1].isIntegral())
        return {1, 4};
    return {result[0].asInt(), result[result.size() - 1].asInt()};
}

void OmbrinWarpImpl::nameWarp(std::int32_t location, const std::wstring& name) {
    Json::Value request(Json::objectValue);
    request["type"] = "warp";
    request["idx"] = location;
    request["name"] = Common::wideToUtf8(name);
    const Jaydev::DeviceMessage reply = interpreterOf(m_interpreter, kOwner).sendMethodMsg("geometry:rename", request);
    if (reply.isResultError())
        LOG4CXX_WARN(logger, "geometry:rename (nameWarp( " << location << ", " << Common::wideToUtf8(name)
                                                           << ")) error. Message: " << replyText(reply));
}

void OmbrinWarpImpl::selectWarp(std::int32_t location) {
    Ombrin::Geometry::selectMemoryLocation(interpreterOf(m_interpreter, kOwner), kWarpLocationItem, location,
                                           "selectWarp", logger);
}

OmbrinWarpImpl::GeometrySaveInfo& OmbrinWarpImpl::saveInfo() {
    if (!m_saveInfo)
        throw Halvane::DeviceFramework2::Device::Exceptions::NullPtrException("Geometry save info is nullptr");
    return *m_saveInfo;
}

void OmbrinWarpImpl::getWarpSaveProgress(const std::string& commandName, std::int32_t& progress) {
    Halvane::DeviceFramework2::OmbrinDevice::implGetSaveProgress(commandName, progress, saveInfo());
}

void OmbrinWarpImpl::runSaveLastSetWarp(
    const std::string& commandName,
    const Halvane::DeviceFramework2::Device::Geometry::SaveLastSetGeometryParameters& parameters) {
    Halvane::DeviceFramework2::OmbrinDevice::implRunSaveLastSetGeometry(commandName, parameters, saveInfo());
}
