#pragma once

#include "protocol/Export.h"
#include <json/json.h>
#include <string>

namespace Halvane {
namespace DeviceFramework2 {
namespace Protocol {

/// Reads one JSON value of any kind; comments are allowed and text after the first complete
/// value is ignored. Text that is not JSON raises Exceptions::ParseException with the text
/// "JsonProtocolHandler failed to parse: " and the whole input.
PROTOCOLHUB_EXPORT Json::Value parseJson(const std::string& text);

/// The text of member `key` of `value` (a string's bytes, "true"/"false", "" for null);
/// empty when the member is absent or `value` is no object. A number, array or object member
/// raises std::runtime_error("Type is not convertible to string").
PROTOCOLHUB_EXPORT std::string extractString(const Json::Value& value, const char* key);

/// Base of the protocol handlers: reads messages.
class PROTOCOLHUB_EXPORT JsonProtocolHandler {
public:
    JsonProtocolHandler() = default;
    JsonProtocolHandler(const JsonProtocolHandler&) = default;
    JsonProtocolHandler& operator=(const JsonProtocolHandler&) = default;
    virtual ~JsonProtocolHandler();

    /// As parseJson.
    Json::Value parseMessageString(const std::string& text) const;
};

}  // namespace Protocol
}  // namespace DeviceFramework2
}  // namespace Halvane
