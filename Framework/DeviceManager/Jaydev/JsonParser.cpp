#include "DeviceManager/Jaydev/JsonParser.h"

#include "Common/HalvaneException.h"
#include "Common/JsonCompat.h"
#include "Common/Utf.h"

namespace Jaydev {

using namespace Common::JsonCompat;

Json::Value JsonParser::convertToJsonValue(const DeviceMessage& message) {
    Json::Value value(Json::objectValue);
    value["jsonrpc"] = "2.0";
    value["id"] = Json::Int(message.m_id);
    value["method"] = message.m_method;
    value["params"] = message.m_params;
    return value;
}

DeviceMessage JsonParser::convertToMessage(const Json::Value& value) {
    DeviceMessage message;
    const Json::Value& id = member(value, "id");
    if (id.type() == Json::intValue)
        message.m_id = readInt32(id);
    message.m_method = readText(member(value, "method"));
    const Json::Value& result = member(value, "result");
    message.m_params = result.isNull() ? member(value, "params") : result;
    const Json::Value& params = message.m_params;
    if (params.isArray() && !params.empty() && params[0].isString())
        message.m_code = params[0].asString();
    else if (isObjectOrNull(params))
        message.m_code = readText(member(params, "code"));
    return message;
}

bool JsonParser::isMemberAndType(const Json::Value& value, const std::string& name,
                                 const std::function<bool(Json::Value)>& predicate) {
    return hasMember(value, name.c_str()) && predicate && predicate(member(value, name.c_str()));
}

bool JsonParser::containsBasicMessageKeys(const Json::Value& value, bool idRequired, bool request) {
    if (!hasMember(value, "method") || !member(value, "method").isString())
        return false;
    if (!hasMember(value, "jsonrpc") || !member(value, "jsonrpc").isString())
        return false;
    if (idRequired && (!hasMember(value, "id") || member(value, "id").type() != Json::intValue))
        return false;
    const char* body = request ? "params" : "result";
    if (!hasMember(value, body))
        return false;
    const Json::Value& part = member(value, body);
    return part.isNull() || part.isArray() || part.isObject();
}

Json::Value JsonParser::buildBasicJsonValueMsg() {
    Json::Value value(Json::objectValue);
    value["id"] = 1;
    value["jsonrpc"] = "2.0";
    value["method"] = "get";
    return value;
}

Json::Value JsonParser::getObjectNamed(const Json::Value& value, const std::string& name, bool optional) {
    const Json::Value& found = member(value, name.c_str());
    if (!optional && found.isNull())
        HALVANE_THROW(HalvaneParseException, Common::utf8ToWide("JsonObject doesn't contain object:" + name + "."));
    return found;
}

}  // namespace Jaydev
