#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"

#include "Common/HalvaneException.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "devflags/DeveloperSettings.h"
#include <json/json.h>
#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinSpriteProcessor");

const DeveloperSettings::Boolean deviceSpritesUseHexEncoding("device_spritesUseHexEncoding");
// The variant's switch defaults to the device's one, asked at every read.
const DeveloperSettings::Boolean daventaSpritesUseHexEncoding("daventa_spritesUseHexEncoding",
                                                              DeveloperSettings::Boolean::DefaultFunction([] {
                                                                  return deviceSpritesUseHexEncoding.value();
                                                              }));
}  // namespace

const char* const OmbrinSpriteProcessor::DEFAULT_DRAW_COLOUR = "FFFFFF";

OmbrinSpriteProcessor::OmbrinSpriteProcessor(std::shared_ptr<Jaydev::JsonInterpreter> jsonInterpreter)
    : interpreter(std::move(jsonInterpreter)), m_defaultWarpLocation(warpLocationPre()) {
    if (!interpreter)
        throw HalvaneException(L"jsonInterpreter cannot be null!");
    const Jaydev::DeviceMessage reply = interpreter->sendMethodMsg("sprites:version", Json::Value());
    if (!reply.isResultNullOrError()) {
        const Json::Value result = reply.getParams();
        version = result.isObject() ? result["version"].asInt() : 0;
        LOG4CXX_INFO(logger, "Sprite processor running with version: " << version);
    } else {
        LOG4CXX_ERROR(logger, "Request for Sprite Version failed");
    }
    supportsVRepeat = version > 2;
}

OmbrinSpriteProcessor::OmbrinSpriteProcessor(const OmbrinSpriteProcessor& other)
    : interpreter(other.interpreter), version(other.version), supportsVRepeat(other.supportsVRepeat) {
    std::lock_guard<std::mutex> lock(other.m_mutex);
    subliminalEnabled = other.subliminalEnabled;
    m_defaultWarpLocation = other.m_defaultWarpLocation;
    constraints = other.constraints;
}

OmbrinSpriteProcessor& OmbrinSpriteProcessor::operator=(const OmbrinSpriteProcessor& other) {
    if (this == &other)
        return *this;
    std::scoped_lock lock(m_mutex, other.m_mutex);
    interpreter = other.interpreter;
    version = other.version;
    supportsVRepeat = other.supportsVRepeat;
    subliminalEnabled = other.subliminalEnabled;
    m_defaultWarpLocation = other.m_defaultWarpLocation;
    constraints = other.constraints;
    return *this;
}

OmbrinSpriteProcessor::~OmbrinSpriteProcessor() = default;

const std::string& OmbrinSpriteProcessor::warpLocationPre() {
    static const std::string location = "pre";
    return location;
}

const std::string& OmbrinSpriteProcessor::warpLocationPost() {
    static const std::string location = "post";
    return location;
}

std::string OmbrinSpriteProcessor::defaultDataEncoding() {
    return daventaSpritesUseHexEncoding.value() ? "hex" : "base64";
}

void OmbrinSpriteProcessor::setDefaultWarpLocation(const std::string& location) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultWarpLocation = location == warpLocationPre() ? warpLocationPre() : warpLocationPost();
}

std::string OmbrinSpriteProcessor::defaultWarpLocation() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_defaultWarpLocation;
}

bool OmbrinSpriteProcessor::setSubliminalEnabled(bool enabled) {
    if (version < 3)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    subliminalEnabled = enabled;
    return true;
}

bool OmbrinSpriteProcessor::isSubliminalEnabled() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return subliminalEnabled;
}

void OmbrinSpriteProcessor::setSpriteConstraints(const SpriteProcessorConstraints& replacement) {
    std::lock_guard<std::mutex> lock(m_mutex);
    constraints = replacement;
}

SpriteProcessorConstraints OmbrinSpriteProcessor::spriteConstraints() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return constraints;
}
