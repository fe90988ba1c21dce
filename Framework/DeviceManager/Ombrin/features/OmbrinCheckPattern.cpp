#include "DeviceManager/Ombrin/features/OmbrinCheckPattern.h"

#include "Common/HalvaneException.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include <json/json.h>
#include <log4cxx/logger.h>
#include <sstream>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinCheckPattern");

const char* const kSourceFile = "Framework/DeviceManager/Ombrin/OmbrinCheckPattern";

const char* boolText(bool value) {
    return value ? "true" : "false";
}

// Logs and throws the refusal of one parameter.
[[noreturn]] void refuse(const char* name, int value, const char* bound, int line) {
    std::ostringstream log;
    log << "checks:drawPattern requires parameter " << name << " ( " << value << " to be " << bound << " ) ";
    LOG4CXX_ERROR(logger, log.str());
    const std::string message = std::string("checks:drawPattern requires parameter ") + name + " to be " + bound + " )";
    throw HalvaneException(kSourceFile, line, std::wstring(message.begin(), message.end()));
}
}  // namespace

OmbrinCheckPattern::OmbrinCheckPattern(Device* device)
    : CheckPatternInterface(device), m_interpreter(Ombrin::makeInterpreterFor(device)), m_constructionFlag(true) {}

OmbrinCheckPattern::OmbrinCheckPattern(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : CheckPatternInterface(device), m_interpreter(std::move(interpreter)) {}

OmbrinCheckPattern::OmbrinCheckPattern(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : CheckPatternInterface(nullptr), m_interpreter(std::move(interpreter)), m_constructionFlag(constructionFlag) {}

OmbrinCheckPattern::~OmbrinCheckPattern() = default;

void OmbrinCheckPattern::displayCheckPattern(int xSize, int ySize, int xShift, int yShift, bool sync, bool subliminal,
                                             bool sine) {
    if (subliminal && logger->isTraceEnabled()) {
        std::ostringstream line;
        line << "checks:drawPattern draw() width:" << xSize << "  height:" << ySize << "  xShift:" << xShift
             << "  yShift:" << yShift << "  sync:" << boolText(sync) << "  subliminal:" << boolText(subliminal)
             << "  sine:" << boolText(sine);
        LOG4CXX_TRACE(logger, line.str());
    }
    if (xSize <= 0)
        refuse("xSize", xSize, ">= 1", __LINE__);
    if (ySize <= 0)
        refuse("ySize", ySize, ">= 1", __LINE__);
    if (xShift < 0)
        refuse("xShift", xShift, ">= 0", __LINE__);
    if (yShift < 0)
        refuse("yShift", yShift, ">= 0", __LINE__);

    Json::Value params(Json::objectValue);
    params["xSize"] = xSize;
    params["ySize"] = ySize;
    params["xShift"] = xShift;
    params["yShift"] = yShift;
    params["subliminal"] = subliminal;
    params["sync"] = sync;
    params["mode"] = sine ? "cos" : "check";
    const Jaydev::DeviceMessage reply = m_interpreter->sendMethodMsg("checks:drawPattern", params);
    if (reply.isResultError())
        LOG4CXX_ERROR(logger, "checks:drawPattern error: " << reply.toString());
}

void OmbrinCheckPattern::clearCheckPattern(bool sync) {
    Json::Value params(Json::objectValue);
    params["sync"] = sync;
    params["subliminal"] = false;
    const Jaydev::DeviceMessage reply = m_interpreter->sendMethodMsg("checks:clearPattern", params);
    if (reply.isResultError())
        LOG4CXX_ERROR(logger, "checks:clearPattern error: " << reply.toString());
}
