#include "DeviceManager/Ombrin/features/DaventasControl.h"

#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <json/json.h>
#include <log4cxx/logger.h>

namespace {
// The control interface's logger, which the family's control logs on too.
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinControl");

const char* const kPower = "PWR";
}  // namespace

DaventasControl::~DaventasControl() = default;

int DaventasControl::getPower() {
    LOG4CXX_DEBUG(logger, "DaventasControl::getPower()");
    const Jaydev::DeviceMessage reply = m_interpreter->sendMsg("get", kPower);
    if (reply.isResultNullOrError())
        return -1;
    return reply.getValue().asInt();
}

bool DaventasControl::setPower(unsigned state) {
    LOG4CXX_DEBUG(logger, "DaventasControl::setPower()");
    const Jaydev::DeviceMessage reply = m_interpreter->sendMsg("set", kPower, Json::Value(state));
    return !reply.isResultError();
}
