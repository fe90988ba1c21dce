#include "DeviceManager/Ombrin/features/OmbrinInterrogator.h"

#include "Common/Utf.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include <json/json.h>
#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinInterrogator");
}  // namespace

OmbrinInterrogator::OmbrinInterrogator(Device* device)
    : OmbrinInterrogator(device, Ombrin::makeInterpreterFor(device)) {}

OmbrinInterrogator::OmbrinInterrogator(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : InterrogatorInterface(device), m_interpreter(std::move(interpreter)) {
    initializeMethodMap();
}

OmbrinInterrogator::OmbrinInterrogator(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : InterrogatorInterface(nullptr), m_interpreter(std::move(interpreter)), m_constructionFlag(constructionFlag) {
    initializeMethodMap();
}

OmbrinInterrogator::~OmbrinInterrogator() {
    LOG4CXX_DEBUG(logger, "OmbrinInterrogator::~OmbrinInterrogator()");
}

void OmbrinInterrogator::initializeMethodMap() {
    if (m_methods.empty())
        m_methods = {
            {Start, "interrogator:start"}, {GetStatus, "interrogator:getStatus"}, {GetPath, "interrogator:getPath"}};
}

std::string OmbrinInterrogator::getMethodString(InterrogatorMethod method) const {
    return Ombrin::lookupCode(m_methods, method);
}

void OmbrinInterrogator::startInterrogator() {
    m_interpreter->sendMethodMsg(getMethodString(Start));
}

InterrogatorStatus OmbrinInterrogator::parseStatus(const Json::Value& result) {
    InterrogatorStatus status;
    if (!result.isObject())
        return status;
    if (result.isMember("state"))
        status.state = Ombrin::readInt(result["state"]);
    if (result.isMember("overall"))
        status.overall = Ombrin::readInt(result["overall"]);
    if (result.isMember("timeRemaining"))
        status.timeRemaining = Ombrin::readInt(result["timeRemaining"]);
    return status;
}

InterrogatorStatus* OmbrinInterrogator::getStatus() {
    const InterrogatorStatus status =
        parseStatus(Ombrin::resultOf(m_interpreter->sendMethodMsg(getMethodString(GetStatus))));
    return new InterrogatorStatus(status);
}

std::wstring OmbrinInterrogator::getUrl() {
    const Json::Value result = Ombrin::resultOf(m_interpreter->sendMethodMsg(getMethodString(GetPath)));
    return result.isString() ? Common::utf8ToWide(result.asString()) : std::wstring();
}
