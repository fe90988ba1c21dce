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

Jaydev::JsonInterpreter& interpreterOf(const std::shared_ptr<Jaydev::JsonInterpreter>& interpreter,
                                       const std::string& typeName) {
    if (!interpreter)
        throw Failures::CommandNotAvailableNowException(typeName, "interface not available");
    return *interpreter;
}

}  // namespace

void OmbrinDevice::GeometrySaveInfo::reset(const std::string& name, const std::string& type,
                                           std::shared_ptr<Jaydev::JsonInterpreter> json) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = kIdle;
    m_lastSetName.clear();
    m_deviceName = name;
    m_geometryType = type;
    m_interpreter = std::move(json);
}

void OmbrinDevice::GeometrySaveInfo::setLastSet(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastSetName = name;
    m_state = kSetNotSaved;
}

std::int32_t OmbrinDevice::GeometrySaveInfo::currentState() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void OmbrinDevice::implGetSaveProgress(const std::string& typeName, std::int32_t& progress, GeometrySaveInfo& info) {
    std::lock_guard<std::mutex> lock(info.m_mutex);  // through the question, see the thread rule
    if (info.m_state == GeometrySaveInfo::kIdle) {
        progress = 100;
        return;
    }
    if (info.m_state != GeometrySaveInfo::kSaving) {
        progress = 0;
        return;
    }
    progress = 50;
    const Jaydev::DeviceMessage reply = interpreterOf(info.m_interpreter, typeName)
                                            .sendMethodMsg("geometry:getSaveStatus", Json::Value(Json::arrayValue));
    if (reply.isResultError())
        throw Failures::CmdResponseIndicatesFailureException(typeName, Ombrin::Commands::replyFailureText(reply));
    const Json::Value params = reply.getParams();
    if (params.isNull() || ((params.isArray() || params.isObject()) && params.empty())) {
        info.m_state = GeometrySaveInfo::kIdle;
        progress = 100;
    }
}

void OmbrinDevice::implRunSaveLastSetGeometry(
    const std::string& typeName,
    const Halvane::DeviceFramework2::Device::Geometry::SaveLastSetGeometryParameters& parameters,
    GeometrySaveInfo& info) {
    std::lock_guard<std::mutex> lock(info.m_mutex);  // through the save, see the thread rule
    if (info.m_state == GeometrySaveInfo::kIdle) {
        LOG4CXX_WARN(logger, "There is no " << info.m_geometryType << " to save for " << info.m_deviceName);
        return;
    }
    if (info.m_state == GeometrySaveInfo::kSaving) {
        LOG4CXX_ERROR(logger,
                      "There is already a " << info.m_geometryType << " save in progress for " << info.m_deviceName);
        throw Failures::CommandNotAvailableNowException(typeName, std::string());
    }
    Json::Value params(Json::objectValue);
    params["type"] = info.m_geometryType;
    params["idx"] = parameters.idx;
    params["name"] = parameters.name;
    params["srcName"] = info.m_lastSetName;
    const Jaydev::DeviceMessage reply =
        interpreterOf(info.m_interpreter, typeName).sendMethodMsg("geometry:save", params);
    if (reply.isResultError())
        throw Failures::CmdResponseIndicatesFailureException(typeName, Ombrin::Commands::replyFailureText(reply));
    info.m_state = GeometrySaveInfo::kSaving;
}

}  // namespace Halvane::DeviceFramework2
