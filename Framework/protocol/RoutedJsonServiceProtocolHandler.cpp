/*
 * Wraps a message for a named target into a JSON-RPC request and unwraps received ones. The text
 * form of buildRequest is built on the Json::Value form, so both give the same members and the
 * same kind of id.
 */
#include "protocol/RoutedJsonServiceProtocolHandler.h"

#include "Common/JsonCompat.h"

namespace Halvane {
namespace DeviceFramework2 {
namespace Protocol {

RoutedJsonServiceProtocolHandler::RoutedJsonServiceProtocolHandler() = default;
RoutedJsonServiceProtocolHandler::~RoutedJsonServiceProtocolHandler() = default;

std::string RoutedJsonServiceProtocolHandler::buildRequest(Json::Value& request, const std::string& to,
                                                           const std::string& hint, const std::string& message) {
    Json::Value params(Json::objectValue);
    params["to"] = to;
    params["hint"] = hint;
    params["message"] = message;
    // The base class fills in the request and supplies the numeric id, which is returned as text.
    return std::to_string(buildJsonRequest(request, "route:message", params));
}

std::string RoutedJsonServiceProtocolHandler::buildRequest(std::string& request, const std::string& to,
                                                           const std::string& hint, const std::string& message) {
    Json::Value value;
    const std::string id = buildRequest(value, to, hint, message);
    request = Common::JsonCompat::writeCompactLine(value);
    return id;
}

Json::Value RoutedJsonServiceProtocolHandler::extractRoutedMessage(const Json::Value& message) {
    using Common::JsonCompat::hasMember;
    using Common::JsonCompat::member;
    // "params" wins whenever it is present: if it holds no "message", the answer is null even when
    // "result" has one.
    const char* container = hasMember(message, "params") ? "params" : hasMember(message, "result") ? "result" : nullptr;
    if (!container)
        return Json::Value();
    const Json::Value& holder = member(message, container);
    // A missing "message" and one that is JSON null look the same to the caller.
    if (!hasMember(holder, "message"))
        return Json::Value();
    return member(holder, "message");
}

}  // namespace Protocol
}  // namespace DeviceFramework2
}  // namespace Halvane
