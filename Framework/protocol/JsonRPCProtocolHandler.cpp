#include "protocol/JsonRPCProtocolHandler.h"

#include "protocol/MarshalJson.h"

#include "Common/JsonCompat.h"

#include <stdexcept>

namespace Halvane {
namespace DeviceFramework2 {
namespace Protocol {
namespace JsonRPC {

JsonRPCProtocolHandler::JsonRPCProtocolHandler() : m_registry(&MarshalJson::instance()) {}

JsonRPCProtocolHandler::~JsonRPCProtocolHandler() = default;

std::int32_t JsonRPCProtocolHandler::takeId() {
    return m_nextId.fetch_add(1);
}

int JsonRPCProtocolHandler::buildJsonRequest(Json::Value& request, const std::string& method,
                                             const Json::Value& params) {
    if (!Common::JsonCompat::isObjectOrNull(request))
        throw std::invalid_argument("JsonRPCProtocolHandler: a request must be an object");
    const std::int32_t id = takeId();
    request["jsonrpc"] = "2.0";
    request["id"] = Json::Value(static_cast<Json::Int>(id));
    request["method"] = method;
    request["params"] = params;
    return id;
}

int JsonRPCProtocolHandler::buildJsonRequest(std::string& request, const std::string& method,
                                             const Json::Value& params) {
    Json::Value value;
    const int id = buildJsonRequest(value, method, params);
    request = Common::JsonCompat::writeCompactLine(value);
    request.push_back('\0');
    return id;
}

int JsonRPCProtocolHandler::getRequestString(std::string& request, const std::string& method) {
    return buildJsonRequest(request, method, Json::Value(Json::arrayValue));
}

Json::Value JsonRPCProtocolHandler::parseResponseString(const std::string& text) const {
    return parseJson(text);
}

}  // namespace JsonRPC
}  // namespace Protocol
}  // namespace DeviceFramework2
}  // namespace Halvane
