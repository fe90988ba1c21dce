#include "DeviceManager/Ombrin/features/OmbrinOSD.h"

#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.OmbrinD.OmbrinOSD");
}

OmbrinOSD::OmbrinOSD(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : OSDInterface(device), m_interpreter(std::move(interpreter)) {}

OmbrinOSD::~OmbrinOSD() = default;

bool OmbrinOSD::isMenuDisplayed() {
    return false;
}

void OmbrinOSD::enableMenu(bool enable) {
    const Jaydev::DeviceMessage reply = m_interpreter->sendMsg("set", "OSD", Json::Value(enable));
    if (reply.isResultError())
        LOG4CXX_WARN(logger, "enableMenu(): Json response error");
}
