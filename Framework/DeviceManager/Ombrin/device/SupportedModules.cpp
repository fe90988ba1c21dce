#include "DeviceManager/Ombrin/device/SupportedModules.h"

#include "Common/HalvaneException.h"
#include "Common/JsonCompat.h"
#include "Common/Utf.h"
#include <json/json.h>
#include <log4cxx/logger.h>
#include <stdexcept>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.SupportedModules");

// The version as the projector's styled JSON writes it, without its quotes and line breaks, so
// that 3 and "3" give the same text.
std::string versionText(const Json::Value& version) {
    std::string text = version.toStyledString();
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (c != '\n' && c != '\r' && c != '"')
            kept.push_back(c);
    }
    return kept;
}

// The member as a string; other kinds of value as their text form, null as "".
std::string memberText(const Json::Value& element, const char* name) {
    if (!element.isObject())
        return std::string();
    const Json::Value& value = element[name];
    if (value.isString())
        return value.asString();
    if (value.isNull())
        return std::string();
    if (value.isConvertibleTo(Json::stringValue))
        return value.asString();
    return versionText(value);
}
}  // namespace

SupportedModules::SupportedModules() = default;

SupportedModules::SupportedModules(const Jaydev::DeviceMessage& reply, const std::string& id) : deviceId(id) {
    const Json::Value payload = reply.getParams();
    if (logger->isInfoEnabled())
        LOG4CXX_INFO(logger, "Device " << deviceId << " supports modules: " << Common::JsonCompat::write(payload));
    if (!payload.isArray())
        return;
    for (Json::ArrayIndex i = 0; i < payload.size(); ++i) {
        const Json::Value& element = payload[i];
        const std::string name = memberText(element, "module");
        const std::string version = element.isObject() ? versionText(element["version"]) : versionText(Json::Value());
        modules[name] = version;
    }
}

SupportedModules::SupportedModules(const SupportedModules&) = default;
SupportedModules::SupportedModules(SupportedModules&&) noexcept = default;
SupportedModules& SupportedModules::operator=(const SupportedModules&) = default;
SupportedModules& SupportedModules::operator=(SupportedModules&&) noexcept = default;
SupportedModules::~SupportedModules() = default;

const std::string& SupportedModules::geometryModuleName() {
    static const std::string name = "geometry";
    return name;
}
const std::string& SupportedModules::spritesModuleName() {
    static const std::string name = "sprites";
    return name;
}
const std::string& SupportedModules::testpatternModuleName() {
    static const std::string name = "testPattern";
    return name;
}
const std::string& SupportedModules::checksModuleName() {
    static const std::string name = "checks";
    return name;
}
const std::string& SupportedModules::cinemaModuleName() {
    static const std::string name = "cinema";
    return name;
}
const std::string& SupportedModules::sslModuleName() {
    static const std::string name = "ssl";
    return name;
}
const std::string& SupportedModules::globalFirmwareModuleName() {
    static const std::string name = "FW";
    return name;
}

int SupportedModules::count() const {
    return static_cast<int>(modules.size());
}

std::string SupportedModules::getVersionString(const std::string& module) const {
    const auto it = modules.find(module);
    return it == modules.end() ? std::string() : it->second;
}

int SupportedModules::getVersionInt(const std::string& module) const {
    const std::string text = getVersionString(module);
    if (text.empty())
        return 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            HALVANE_THROW(HalvaneParseException,
                          L"Module version " + Common::utf8ToWide(text) + L" cannot be converted to a number");
    }
    // std::stoi raises std::out_of_range for digits beyond an int.
    return std::stoi(text, nullptr, 10);
}

bool SupportedModules::isSupported(const std::string& module, int minimumVersion) const {
    const std::string text = getVersionString(module);
    if (text.empty())
        return false;
    if (minimumVersion == -1)
        return true;
    if (getVersionInt(module) >= minimumVersion)
        return true;
    LOG4CXX_INFO(logger, "Device " << deviceId << " failed minimum supported version check for module [" << module
                                   << "]: version " << text << " found, minimum required is " << minimumVersion);
    return false;
}
