#pragma once

#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/Export.h"
#include <json/json.h>
#include <functional>
#include <string>

namespace Jaydev {

/// Converts between device messages and JSON-RPC objects. Keeps no state; any thread.
class JAYDEV_EXPORT JsonParser {
public:
    /// {"id", "jsonrpc": "2.0", "method", "params"}; "params" also when it is null.
    static Json::Value convertToJsonValue(const DeviceMessage& message);
    /// The message of a reply, notification or request object. An "id" that is a signed
    /// integer outside the 32-bit range, and a "method" (or a result's "code") that is a
    /// number, an array or an object, raise HalvaneParseException.
    static DeviceMessage convertToMessage(const Json::Value& value);
    /// Whether `value` has the member `name` and `predicate` accepts it.
    static bool isMemberAndType(const Json::Value& value, const std::string& name,
                                const std::function<bool(Json::Value)>& predicate);
    /// "method" and "jsonrpc" are strings, "id" (when required) a signed integer, and
    /// "params" (request) or "result" (reply) an array, an object or null.
    static bool containsBasicMessageKeys(const Json::Value& value, bool idRequired, bool request);
    /// {"id": 1, "jsonrpc": "2.0", "method": "get"}.
    static Json::Value buildBasicJsonValueMsg();

private:
    /// The member `name`, null when missing; a null member when it is not optional raises
    /// HalvaneParseException.
    static Json::Value getObjectNamed(const Json::Value& value, const std::string& name, bool optional = true);
};

}  // namespace Jaydev
