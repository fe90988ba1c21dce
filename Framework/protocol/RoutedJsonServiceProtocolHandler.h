#pragma once

#include "protocol/Export.h"
#include "protocol/JsonRPCProtocolHandler.h"
#include <json/json.h>
#include <string>

namespace Halvane {
namespace DeviceFramework2 {
namespace Protocol {

/// The JSON-RPC handler of a service that relays messages to a named target: wraps a message
/// into a "route:message" request and takes relayed messages out again. Thread rule as for
/// the JSON-RPC handler: requests may be built on any thread at once.
class PROTOCOLHUB_EXPORT RoutedJsonServiceProtocolHandler : public JsonRPC::JsonRPCProtocolHandler {
public:
    RoutedJsonServiceProtocolHandler();
    ~RoutedJsonServiceProtocolHandler() override;

    /// Fills `request` with a "route:message" request whose params are {"to", "hint",
    /// "message"} as strings. Answers the id as decimal text.
    std::string buildRequest(Json::Value& request, const std::string& to, const std::string& hint,
                             const std::string& message);
    /// The same request as compact text ending in "\n" (no NUL). Answers the id text.
    std::string buildRequest(std::string& request, const std::string& to, const std::string& hint,
                             const std::string& message);
    /// The "message" member of the "params" (or, without "params", of the "result") of a
    /// received message; JSON null when there is none.
    static Json::Value extractRoutedMessage(const Json::Value& message);
};

}  // namespace Protocol
}  // namespace DeviceFramework2
}  // namespace Halvane
