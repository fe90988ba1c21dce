#pragma once

#include "protocol/Export.h"
#include "protocol/JsonProtocolHandler.h"
#include <json/json.h>
#include <atomic>
#include <cstdint>
#include <string>

namespace Halvane {
namespace DeviceFramework2 {
namespace Protocol {
namespace JsonRPC {

class MarshalJson;

/// Builds JSON-RPC 2.0 requests, numbered by the handler's own counter. Any thread may build
/// requests at once: each id is taken with one atomic step, so ids are distinct.
class PROTOCOLHUB_EXPORT JsonRPCProtocolHandler : public JsonProtocolHandler {
public:
    static constexpr int FIRST_JSON_REQUEST_ID = 1;

    /// Counter at FIRST_JSON_REQUEST_ID; makes the marshalling registry exist.
    JsonRPCProtocolHandler();
    JsonRPCProtocolHandler(const JsonRPCProtocolHandler&) = delete;
    JsonRPCProtocolHandler& operator=(const JsonRPCProtocolHandler&) = delete;
    ~JsonRPCProtocolHandler() override;

    /// Sets "jsonrpc", "id", "method" and "params" of `request` (null or an object; other
    /// kinds raise std::invalid_argument and take no id). Answers the id.
    int buildJsonRequest(Json::Value& request, const std::string& method, const Json::Value& params);
    /// The request as compact text: the object, "\n", then one NUL character. Answers the id.
    int buildJsonRequest(std::string& request, const std::string& method, const Json::Value& params);
    /// The text form with an empty array as the params.
    int getRequestString(std::string& request, const std::string& method);
    /// As parseJson.
    Json::Value parseResponseString(const std::string& text) const;

protected:
    /// The next id, taken once.
    std::int32_t takeId();

private:
    std::atomic<std::int32_t> m_nextId{FIRST_JSON_REQUEST_ID};  // wraps after 2147483647
    MarshalJson* m_registry = nullptr;                          // process-wide, not owned
};

}  // namespace JsonRPC
}  // namespace Protocol
}  // namespace DeviceFramework2
}  // namespace Halvane
