#include "DeviceManager/Ombrin/commands/GeometrySaveInfo.h"

#include "DeviceManager/Ombrin/commands/CommandSupport.h"
#include "Common/JsonCompat.h"
#include "Device/Commands/Geometry.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <log4cxx/logger.h>

namespace Halvane::DeviceFramework2 {

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinDevice");

namespace Failures = Halvane::DeviceFramework2::Device::Exceptions;

Jaydev::JsonInterpreter& interpreterOf(const OmbrinDevice::GeometrySaveInfo& info, const std::string& typeName) {
    if (!info.interpreter)
        throw Failures::CommandNotAvailableNowException(typeName, "interface not available");
    return *info.interpreter;
}

}  // namespace

void OmbrinDevice::GeometrySaveInfo::reset(const std::string& name, const std::string& type,
                                           std::shared_ptr<Jaydev::JsonInterpreter> json) {
    state = kIdle;
    lastSetName.clear();
    deviceName = name;
    geometryType = type;
    interpreter = std::move(json);
}

void OmbrinDevice::GeometrySaveInfo::setLastSet(const std::string& name) {
    lastSetName = name;
    state = kSetNotSaved;
}

void OmbrinDevice::implGetSaveProgress(const std::string& typeName, std::int32_t& progress, GeometrySaveInfo& info) {
    if (info.state == GeometrySaveInfo::kIdle) {
        progress = 100;
        return;
    }
    if (info.state != GeometrySaveInfo::kSaving) {
        progress = 0;
        return;
    }
    progress = 50;
    const Jaydev::DeviceMessage reply =
        interpreterOf(info, typeName).sendMethodMsg("geometry:getSaveStatus", Json::Value(Json::arrayValue));
    if (reply.isResultError())
        throw Failures::CmdResponseIndicatesFailureException(typeName, Ombrin::Commands::replyFailureText(reply));
    const Json::Value params = reply.getParams();
    if (params.isNull() || ((params.isArray() || params.isObject()) && params.empty())) {
        info.state = GeometrySaveInfo::kIdle;
        progress = 100;
    }
}

void OmbrinDevice::implRunSaveLastSetGeometry(
    const std::string& typeName,
    const Halvane::DeviceFramework2::Device::Geometry::SaveLastSetGeometryParameters& parameters,
    GeometrySaveInfo& info) {
    if (info.state == GeometrySaveInfo::kIdle) {
        LOG4CXX_WARN(logger, "There is no " << info.geometryType << " to save for " << info.deviceName);
        return;
    }
    if (info.state == GeometrySaveInfo::kSaving) {
        LOG4CXX_ERROR(logger,
                      "There is already a " << info.geometryType << " save in progress for " << info.deviceName);
        throw Failures::CommandNotAvailableNowException(typeName, std::string());
    }
    Json::Value params(Json::objectValue);
    params["type"] = info.geometryType;
    params["idx"] = parameters.idx;
    params["name"] = parameters.name;
    params["srcName"] = info.lastSetName;
    const Jaydev::DeviceMessage reply = interpreterOf(info, typeName).sendMethodMsg("geometry:save", params);
    if (reply.isResultError())
        throw Failures::CmdResponseIndicatesFailureException(typeName, Ombrin::Commands::replyFailureText(reply));
    info.state = GeometrySaveInfo::kSaving;
}

}  // namespace Halvane::DeviceFramework2
