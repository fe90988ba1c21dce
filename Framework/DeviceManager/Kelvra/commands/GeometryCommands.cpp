// The warp as a JSON mesh, the convergence measurements and the stored screen mask.

#include "DeviceManager/Kelvra/clientapi/data/ScreenFileSetup.h"
#include "DeviceManager/Kelvra/clientapi/data/StatusItem.h"
#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"
#include "DeviceManager/Kelvra/device/KelvraConstants.h"
#include "DeviceManager/Kelvra/device/KelvraDevice.h"
#include "DeviceManager/Kelvra/device/KelvraExceptions.h"
#include "DeviceManager/Kelvra/device/RequestRunner.h"
#include "DeviceManager/Kelvra/geometry/CodecConstraints.h"
#include "DeviceManager/Kelvra/geometry/ConvergenceXml.h"
#include "DeviceManager/Kelvra/geometry/MeshSignature.h"
#include "DeviceManager/Kelvra/geometry/ScreenMaskXml.h"
#include "Common/Utf.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Exceptions.h"
#include "Transforms/ControlPoint.h"
#include "Transforms/JsonMesh.h"
#include "Transforms/VectorField.h"
#include <QByteArray>
#include <log4cxx/logger.h>
#include <cmath>

namespace Halvane::KelvraDevice {

namespace D2 = DeviceFramework2::Device;
using Communication::KelvraCommunicator;
using LibKelvra::CResultCode;

namespace {

log4cxx::LoggerPtr communication = log4cxx::Logger::getLogger("DeviceManager.KelvraDevice.Communication");

constexpr int kScreenFileStatusId = 738;
constexpr int kConvergenceFileStatusId = 378;
constexpr std::int32_t kEncoded = 2;
constexpr std::uint64_t kCodecChunkSize = 32768;
// A warp of this name on a 4096 x 2160 projector is stored, not made active.
constexpr const char* kStoredOnlySuffix = ".2K";

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The text of status item `statusId` from the status cache; HalvaneKelvraDeviceException with
// the read's code when the cache does not hold it.
std::string cachedStatusText(const std::string& name, KelvraCommunicator& c, int statusId) {
    LibKelvra::CStatusItem item;
    const CResultCode result = c.getStatusItem(statusId, &item, true);
    if (result != 0 || !item.isValid())
        throw HalvaneKelvraDeviceException(__FILE__, __LINE__, name.c_str(), c.getPeerAddress().toStdString(),
                                           result != 0 ? result : CResultCode(100, "A general failure has occured."));
    return item.value().toString().toUtf8().toStdString();
}

}  // namespace

void KelvraDevice::getWarpEncodeSegments(std::vector<D2::Geometry::WarpEncodeSegment> codecSegments,
                                         std::vector<D2::Geometry::WarpEncodeSegment>& segments) {
    segments.insert(segments.end(), codecSegments.begin(), codecSegments.end());
}

void KelvraDevice::encodeBinaryWarp(const std::string& name, std::shared_ptr<D2::Geometry::WarpEncodeResult>& value,
                                    const D2::Geometry::WarpEncodeParameters& parameters) {
    runClientRequest(name, client(name), [&](const std::string&, KelvraCommunicator& c) {
        if (!parameters.forwardMap)
            throw D2::Exceptions::NullPtrException(name + ": no warp to encode");
        std::unique_ptr<Vento4CodecLib::IVento4Codec, Vento4CodecLib::ReleaseCodec> codec(
            m_codecFactory ? m_codecFactory() : Vento4CodecLib::createVento4Codec());
        if (!codec)
            throw D2::Exceptions::NullPtrException(name + ": no codec");
        auto result = std::make_shared<D2::Geometry::WarpEncodeResult>();
        result->params = parameters;
        Vento4CodecLib::BinaryBuilder builder(kCodecChunkSize);
        const std::string model = D2::execSync(*this, D2::GetModel())->getResult();
        const Vento4CodecLib::Constraints& constraints = getConstraintsForModel(model);
        const HRESULT status =
            codec->encodeWarp(builder, *parameters.forwardMap, parameters.area, useUpdatedWarpHorizontalEncoding(),
                              Common::utf8ToUtf16(parameters.xml), constraints);
        if (status != 0)
            throw HalvaneKelvraDeviceException(__FILE__, __LINE__, name.c_str(), c.getPeerAddress().toStdString(),
                                               "Failed encoding warp");
        result->status = kEncoded;
        builder.flushChunk();
        std::uint64_t length = 0;
        const std::uint8_t* bytes = builder.concatenate(length);
        result->data.assign(bytes, bytes + length);
        std::vector<D2::Geometry::WarpEncodeSegment> codecSegments;
        codec->getWarpSegments(&codecSegments);
        result->segments.clear();
        getWarpEncodeSegments(std::move(codecSegments), result->segments);
        value = std::move(result);
        return CResultCode(0, "Success");
    });
}

void KelvraDevice::encodeJsonMeshWarp(const std::string& name, std::shared_ptr<D2::Geometry::WarpEncodeResult>& value,
                                      const D2::Geometry::WarpEncodeParameters& parameters) {
    runClientRequest(name, client(name), [&](const std::string&, KelvraCommunicator&) {
        if (!parameters.forwardMap)
            throw D2::Exceptions::NullPtrException(name + ": no warp to encode");
        const Transforms::VectorField& warp = *parameters.forwardMap;
        const Transforms::ControlPointList points = warp.getControlPoints();
        // The projector refuses a mesh with nulls in it; say which point is at fault instead.
        for (std::size_t i = 0; i < points.size(); ++i)
            if (!std::isfinite(points[i].getX()) || !std::isfinite(points[i].getY()) ||
                !std::isfinite(points[i].getOriginalX()) || !std::isfinite(points[i].getOriginalY()))
                throw D2::Exceptions::CommandParameterValidationException(
                    name, "Warp control point " + std::to_string(i) + " is not finite.");
        const std::string text = Transforms::writeJsonMesh(warp.getWidth(), warp.getHeight(), points);
        auto result = std::make_shared<D2::Geometry::WarpEncodeResult>();
        result->data.assign(text.begin(), text.end());
        result->params = parameters;
        result->status = kEncoded;
        value = std::move(result);
        return CResultCode(0, "Success");
    });
}

void KelvraDevice::setWarpData(const std::string& name, const std::shared_ptr<D2::Geometry::WarpEncodeResult>& record) {
    if (!record)
        throw D2::Exceptions::NullPtrException(name + ": no warp to send");
    runClientRequest(name, client(name), [&](const std::string&, KelvraCommunicator& c) {
        std::shared_ptr<D2::Geometry::WarpEncodeResult> warp = record;
        const D2::Geometry::GetWithParameterWarpEncodeJsonMesh jsonMesh(warp->params);
        const bool signs = supports(jsonMesh);
        // A record not encoded yet is encoded here; the command keeps its own record.
        if (warp->status == 0)
            warp = signs
                       ? D2::execSync(*this, jsonMesh)->getResult()
                       : D2::execSync(*this, D2::Geometry::GetWithParameterWarpEncodeBinary(warp->params))->getResult();
        if (!warp)
            throw D2::Exceptions::NullPtrException(name + ": the warp encoding gave no record");
        const std::string& warpName = warp->params.name;
        const ::Resolution native = nativeResolution();
        const bool activate = !(native.width == kDefaultNativeWidth && native.height == kDefaultNativeHeight &&
                                endsWith(warpName, kStoredOnlySuffix));
        QString url = QStringLiteral("http://") + hostAddress();
        if (m_timing.httpPort != 80)
            url += QLatin1Char(':') + QString::number(m_timing.httpPort);
        const QString file = QString::fromUtf8(warpName.data(), static_cast<int>(warpName.size()));
        const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(warp->data.data()),
                                                        static_cast<int>(warp->data.size()));

        if (signs) {
            const MeshSigningKey key = readMeshSigningKey();
            const std::string signature = signWarpMesh(warp->data, key);
            const CResultCode result =
                c.request4030(file, QString::fromLatin1(signature.data(), int(signature.size())));
            if (result != 0) {
                LOG4CXX_ERROR(communication, "Failed to set Warp Signature to projector: Received error code "
                                                 << formatResultCode(result));
                return result;
            }
        }
        const CResultCode uploaded = c.uploadData(url, QStringLiteral("warp"), data, file);
        if (uploaded != 0) {
            LOG4CXX_ERROR(communication,
                          "Failed to upload Warp to projector: Received error code " << formatResultCode(uploaded));
            return uploaded;
        }
        if (!activate)
            return uploaded;
        const CResultCode activated = c.selectFile(kWarpFileType, file);
        if (activated != 0)
            LOG4CXX_ERROR(communication,
                          "Failed to activate warp on projector: Received error code " << formatResultCode(activated));
        return activated;
    });
}

void KelvraDevice::encodeConvergenceWarp(const std::string& name, std::shared_ptr<std::string>& value,
                                         const D2::Geometry::ConvergenceWarpParameters& parameters) {
    runClientRequest(name, client(name), [&](const std::string&, KelvraCommunicator&) {
        value = std::make_shared<std::string>(generateXmlConvergenceWarp(parameters));
        return CResultCode(0, "Success");
    });
}

void KelvraDevice::setConvergenceWarpData(const std::string& name, const std::shared_ptr<std::string>& xml) {
    if (!xml)
        throw D2::Exceptions::NullPtrException(name + ": no convergence measurements given");
    const QByteArray data(xml->data(), static_cast<int>(xml->size()));
    runClientRequest(name, client(name), [&](const std::string&, KelvraCommunicator& c) {
        const QString file = QString::fromStdString(cachedStatusText(name, c, kConvergenceFileStatusId));
        const CResultCode upload = c.uploadFile(kConvergenceFileType, file, data);
        if (upload != 0)
            throw HalvaneKelvraDeviceException(__FILE__, __LINE__, name.c_str(), c.getPeerAddress().toStdString(),
                                               upload);
        // Stored but not made active is not done: the attempt fails and is tried again.
        return c.selectFile(kConvergenceFileType, file);
    });
}

void KelvraDevice::getScreenMask(const std::string& name, std::string& value) {
    runClientRequest(name, client(name), [&](const std::string&, KelvraCommunicator& c) {
        const QString file = QString::fromStdString(cachedStatusText(name, c, kScreenFileStatusId));
        LibClientApi::CScreenFileSetup setup;
        const CResultCode result = c.getScreenFileSetup(file, &setup);
        if (result != 0)
            throw HalvaneKelvraDeviceException(__FILE__, __LINE__, name.c_str(), c.getPeerAddress().toStdString(),
                                               result);
        value = getStoredMaskXml(setup);
        return result;
    });
}

}  // namespace Halvane::KelvraDevice
