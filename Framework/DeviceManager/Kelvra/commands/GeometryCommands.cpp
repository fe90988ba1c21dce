// The warp as a JSON mesh, the convergence measurements and the stored screen mask.

#include "DeviceManager/Kelvra/clientapi/data/ScreenFileSetup.h"
#include "DeviceManager/Kelvra/clientapi/data/StatusItem.h"
#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"
#include "DeviceManager/Kelvra/device/KelvraConstants.h"
#include "DeviceManager/Kelvra/device/KelvraDevice.h"
#include "DeviceManager/Kelvra/device/KelvraExceptions.h"
#include "DeviceManager/Kelvra/device/RequestRunner.h"
#include "DeviceManager/Kelvra/geometry/ConvergenceXml.h"
#include "DeviceManager/Kelvra/geometry/ScreenMaskXml.h"
#include "Device/Exceptions.h"
#include "Transforms/ControlPoint.h"
#include "Transforms/JsonMesh.h"
#include "Transforms/VectorField.h"
#include <QByteArray>
#include <cmath>

namespace Halvane::KelvraDevice {

namespace D2 = DeviceFramework2::Device;
using Communication::KelvraCommunicator;
using LibKelvra::CResultCode;

namespace {

constexpr int kScreenFileStatusId = 738;
constexpr int kConvergenceFileStatusId = 378;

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
        result->status = 2;
        value = std::move(result);
        return CResultCode(0, "Success");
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
