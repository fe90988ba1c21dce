#include "DeviceManager/Ombrin/geometry/OmbrinWarp.h"

#include "DeviceManager/Ombrin/device/OmbrinSettings.h"
#include "DeviceManager/Ombrin/geometry/DaventaWarpImpl.h"
#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "DeviceManager/Ombrin/geometry/GeometryCommands.h"
#include "DeviceManager/Ombrin/geometry/MeshSigning.h"
#include "DeviceManager/Ombrin/geometry/OmbrinBlending.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarpImpl.h"
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "DeviceManager/Ombrin/transfer/HttpStatusException.h"
#include "Communicator/Communicator.h"
#include "Communicator/DeviceException.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Exceptions.h"
#include "Devices/DeviceDiagnostics.h"
#include "Devices/Proxies.h"
#include "DeviceHub/Device.h"
#include "devflags/Instrumentation.h"
#include "devflags/TimingProfile.h"
#include "Common/FileNames.h"
#include "Common/Utf.h"
#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinWarp");

const char* const kSourceFile = "Framework/DeviceManager/Ombrin/OmbrinWarp";

namespace D2 = Halvane::DeviceFramework2::Device;
using D2::Geometry::WarpEncodeParameters;
using D2::Geometry::WarpEncodeResult;
using WarpParams = OmbrinWarpImpl::WarpParams;

WarpEncodeParameters encodeParametersOf(const MeshProxy& mesh, std::string xml) {
    WarpEncodeParameters encode;
    encode.name = Common::wideToUtf8(mesh.getProxyName());
    encode.forwardMap = mesh.getForwardMap();
    encode.reverseMap = mesh.getReverseMap();
    encode.area = mesh.isGainCorrected();
    encode.xml = std::move(xml);
    encode.latencyOverride = mesh.getWarpLatencyOverride();
    return encode;
}

const MeshProxy& meshOf(const MeshProxy* mesh) {
    if (!mesh)
        throw D2::Exceptions::NullPtrException("Mesh proxy is nullptr");
    return *mesh;
}

template <class C>
WarpEncodeResult encodedBy(Device* device, const WarpEncodeParameters& encode) {
    const std::shared_ptr<WarpEncodeResult> result = Ombrin::Geometry::resultOf(device, C(encode));
    if (!result)
        D2::throwResultNotAvailable(C(encode));
    return *result;
}

}  // namespace

OmbrinWarp::OmbrinWarp(Device* device)
    : WarpInterface(device), m_constructionFlag(true),
      m_impl(std::make_shared<OmbrinWarpImpl>(Ombrin::makeInterpreterFor(device))) {}

OmbrinWarp::OmbrinWarp(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : WarpInterface(device), m_impl(std::make_shared<OmbrinWarpImpl>(std::move(interpreter))) {}

OmbrinWarp::OmbrinWarp(Device* device, std::shared_ptr<OmbrinWarpImpl> impl)
    : WarpInterface(device), m_impl(std::move(impl)) {}

OmbrinWarp::OmbrinWarp(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : WarpInterface(nullptr), m_constructionFlag(constructionFlag),
      m_impl(std::make_shared<OmbrinWarpImpl>(std::move(interpreter))) {}

OmbrinWarp::~OmbrinWarp() = default;

int OmbrinWarp::previewWarp(int location, MeshProxy* mesh, BlendProxy*, BlendProxy*, BlendProxy*, BlendProxy*) {
    return saveOrPreviewWarp(location, mesh, true);
}

int OmbrinWarp::saveWarp(int location, MeshProxy* mesh, bool) {
    return saveOrPreviewWarp(location, mesh, false);
}

int OmbrinWarp::saveOrPreviewWarp(int location, MeshProxy* mesh, bool) {
    // The projector shows and stores a warp in one request: preview and save are the same.
    Instrumentation scope("OmbrinWarp::saveOrPreviewWarp", OmbrinSettings::ombrinInstrumentation.value());
    LOG4CXX_DEBUG(logger, "OmbrinWarp::saveOrPreviewWarp Begin");
    const MeshProxy& proxy = meshOf(mesh);
    const WarpEncodeParameters encode = encodeParametersOf(proxy, Common::wideToUtf8(proxy.toXml()));
    if (OmbrinSettings::qxrSavesHardwareArtifacts.value())
        saveHardwareArtifacts(encode);

    D2::AbstractDevice& device = Ombrin::Geometry::commandDeviceOf(getDevice());
    const bool takesJsonMesh = device.supports(D2::Geometry::GetWithParameterWarpEncodeJsonMesh(encode));
    WarpParams params;
    static_cast<WarpEncodeResult&>(params) =
        takesJsonMesh ? encodedBy<D2::Geometry::GetWithParameterWarpEncodeJsonMesh>(getDevice(), encode)
                      : encodedBy<D2::Geometry::GetWithParameterWarpEncodeBinary>(getDevice(), encode);
    params.idx = location;
    if (params.status != WarpParams::kEncoded)
        throw DeviceException(kSourceFile, __LINE__, L"Failed to encode the warp");

    std::optional<std::string> signature;
    if (device.supports(D2::Geometry::GetWithParameterWarpEncodeJsonMesh(encode)))
        signature = Halvane::DeviceFramework2::signMeshText(
            std::string_view(reinterpret_cast<const char*>(params.data.data()), params.data.size()));
    params.params = encode;

    const Ombrin::Geometry::TimingCallbacks timing = Ombrin::Geometry::timingCallbacksOf(getDevice());
    collectTimingProfileSampleAndEmulate(timing.collector, timing.emulator, "warpImplSendWarp", [&](Instrumentation&) {
        const std::string host = Ombrin::Geometry::ipAddressOf(getDevice());
        if (!m_impl->sendWarp(params, host, "warp", signature))
            throw DeviceException(kSourceFile, __LINE__, L"Failed to transfer warp");
    });
    LOG4CXX_DEBUG(logger, "OmbrinWarp::saveOrPreviewWarp Done");
    return 0;
}

void OmbrinWarp::saveHardwareArtifacts(const WarpEncodeParameters& encode) {
    const std::string uid = Ombrin::Geometry::resultOf(getDevice(), D2::GetUid());
    const std::wstring prefix = Common::utf8ToWide(Common::sanitizeFileName(uid, "-"));
    // Only the OEM implementation encodes a PFM file; the family's own binary encoding is the
    // "_Vento4_binary" copy below, and is not written again under the PFM name.
    if (dynamic_cast<DaventaWarpImpl*>(m_impl.get())) {
        WarpParams params;
        m_impl->encodeBinaryWarp(params, encode, 0, nullptr);
        Halvane::DeviceDiagnostics::writeTimestampedDiagnosticsDataFile(
            prefix + L"_Daventa" + Common::utf8ToWide(DaventaWarpImpl::fileExtension()), params.data);
    }
    {
        WarpParams params;
        OmbrinWarpImpl::encodeJsonMeshWarp(params, encode);
        Halvane::DeviceDiagnostics::writeTimestampedDiagnosticsDataFile(
            prefix + L"_Vento5_mesh" + Common::utf8ToWide(OmbrinWarpImpl::fileExtension()), params.data);
    }
    {
        WarpParams params;
        m_impl->OmbrinWarpImpl::encodeBinaryWarp(params, encode, 0, nullptr);
        Halvane::DeviceDiagnostics::writeTimestampedDiagnosticsDataFile(
            prefix + L"_Vento4_binary" + Common::utf8ToWide(OmbrinWarpImpl::fileExtension()), params.data);
    }
}

void OmbrinWarp::evaluateWarp(MeshProxy* mesh, SegmentsCallback segments, MessageCallback, int job,
                              const std::atomic<int>* currentJob) {
    LOG4CXX_DEBUG(logger, "OmbrinWarp::evaluateWarp Begin");
    // The encoded file is thrown away, so its header text does not matter.
    const WarpEncodeParameters encode = encodeParametersOf(meshOf(mesh), "</x>");
    WarpParams params;
    m_impl->encodeBinaryWarp(params, encode, job, currentJob);
    WarpLineSegmentList lines;
    lines.reserve(params.segments.size());
    for (const D2::Geometry::WarpEncodeSegment& s : params.segments)
        lines.push_back({double(s.x0), double(s.y0), double(s.x1), double(s.y1), 1});
    if (segments)
        segments(std::move(lines));
}

void OmbrinWarp::nameWarp(int location, const std::wstring& name) {
    m_impl->nameWarp(location, name);
}

int OmbrinWarp::previewAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation,
                           int uniformityLocation, int, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                           BlendProxy* blend, BlendProxy* uniformity, BlackLevelProxy*) {
    return saveOrPreviewAll(warpLocation, blendLocation, maskLocation, screenMaskLocation, uniformityLocation, mesh,
                            mask, screenMask, blend, uniformity, true);
}

int OmbrinWarp::saveAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation,
                        int uniformityLocation, int, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                        BlendProxy* blend, BlendProxy* uniformity, BlackLevelProxy*) {
    return saveOrPreviewAll(warpLocation, blendLocation, maskLocation, screenMaskLocation, uniformityLocation, mesh,
                            mask, screenMask, blend, uniformity, false);
}

int OmbrinWarp::saveOrPreviewAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation,
                                 int uniformityLocation, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                                 BlendProxy* blend, BlendProxy* uniformity, bool preview) {
    // The blend image carries the masks and the uniformity: it goes to the location of the
    // first of them that is given.
    const int location = blend        ? blendLocation
                         : mask       ? maskLocation
                         : screenMask ? screenMaskLocation
                         : uniformity ? uniformityLocation
                                      : 0;
    Device* device = getDevice();
    auto* blending =
        device ? dynamic_cast<BlendingInterface*>(device->getInterface(BlendingInterface::interfaceTypeName)) : nullptr;
    if (blending) {
        if (preview)
            blending->previewBlend(location, mesh, mask, screenMask, blend, uniformity);
        else
            blending->saveBlend(location, mesh, mask, screenMask, blend, uniformity);
    }
    return saveOrPreviewWarp(warpLocation, mesh, preview);
}

int OmbrinWarp::getWarpLocation() {
    return m_impl->getWarpLocation();
}

void OmbrinWarp::selectWarp(unsigned location) {
    // -2, the disabled location, arrives here as its unsigned form.
    m_impl->selectWarp(static_cast<std::int32_t>(location));
}

std::pair<int, int> OmbrinWarp::getWarpMemLocRange() {
    return m_impl->getWarpMemLocRange();
}

const std::vector<TestPatternItem>& OmbrinWarp::getWarpNamesAndLocations() {
    m_impl->getItemNamesAndMemoryLocations("WRP+SLCT", m_warpList);
    return m_warpList;
}

const std::vector<TestPatternItem>& OmbrinWarp::getBlendNamesAndLocations() {
    m_impl->getItemNamesAndMemoryLocations("EBL+SLCT", m_blendList);
    return m_blendList;
}

std::wstring OmbrinWarp::getHostAddress() const {
    Device* device = getDevice();
    Communicator* communicator = device ? device->getCommunicator() : nullptr;
    if (!communicator)
        return {};
    const std::wstring location = communicator->getLocationDes();
    return location.substr(0, location.find(L':'));
}

std::string OmbrinWarp::getDownloadFileAddress(int location, const std::string& type) {
    const std::string name = m_impl->getGeometryFileName(location, type);
    const std::string host = Common::wideToUtf8(getHostAddress());
    if (name.empty() || host.empty())
        return {};
    return "http://" + host + "/" + name;
}

std::vector<std::uint8_t> OmbrinWarp::download(int location, const std::string& type) {
    const std::string address = getDownloadFileAddress(location, type);
    std::vector<char> received;
    try {
        received = CurlFunctions::loadFileFromProjector(address.c_str());
    } catch (const Ombrin::HttpStatusException& e) {
        // A file the projector names but does not hold leaves the location empty; any other
        // refusal fails the read.
        if (e.status() != 404)
            throw;
        LOG4CXX_WARN(logger, "The projector holds no " << type << " file at " << address);
        return {};
    }
    std::vector<std::uint8_t> bytes(received.begin(), received.end());
    if (!logger->isTraceEnabled() && !OmbrinSettings::dumpDownloadedFiles.value())
        return bytes;
    std::string copyName;
    if (type == "warp") {
        copyName = m_impl->filenameForDownload(Ombrin::Geometry::ipAddressOf(getDevice()));
    } else {
        Device* device = getDevice();
        auto* blending = device
                             ? dynamic_cast<OmbrinBlending*>(device->getInterface(BlendingInterface::interfaceTypeName))
                             : nullptr;
        if (!blending)
            return bytes;
        copyName = blending->filenameForDownload();
    }
    const std::wstring path =
        Halvane::DeviceDiagnostics::writeTimestampedDiagnosticsDataFile(Common::utf8ToWide(copyName), bytes);
    LOG4CXX_INFO(logger, "Downloaded " << type << " file to " << Common::wideToUtf8(path));
    return bytes;
}

std::wstring OmbrinWarp::getWarpXmlFromProjector(int location) {
    return m_impl->decodeWarpXmlPayload(download(location, "warp"));
}

std::wstring OmbrinWarp::getBlendXmlFromProjector(int location) {
    return m_impl->decodeBlendXmlPayload(download(location, "blendW"));
}
