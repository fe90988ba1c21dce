#include "protocol/JsonProtocolHandler.h"

#include "protocol/ParseExceptions.h"

#include "Common/JsonCompat.h"

namespace Halvane {
namespace DeviceFramework2 {
namespace Protocol {

Json::Value parseJson(const std::string& text) {
    Json::Value value;
    if (!Common::JsonCompat::parseAllFeatures(text, value))
        throw Exceptions::ParseException("JsonProtocolHandler failed to parse: " + text);
    return value;
}

std::string extractString(const Json::Value& value, const char* key) {
    const Json::Value& member = Common::JsonCompat::member(value, key);
    return Common::JsonCompat::asStringOrRuntimeError(member);
}

JsonProtocolHandler::~JsonProtocolHandler() = default;

Json::Value JsonProtocolHandler::parseMessageString(const std::string& text) const {
    return parseJson(text);
}

}  // namespace Protocol
}  // namespace DeviceFramework2
}  // namespace Halvane
