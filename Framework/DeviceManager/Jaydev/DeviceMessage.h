#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include <json/json.h>
#include <string>

namespace Jaydev {

class JsonParser;

/// One JSON-RPC request, reply or notification as the device code sees it: id, method,
/// parameters (a reply's result), the code of the item it is about and the error text a
/// failed exchange leaves in it. A plain value, copied across libraries; not shared between
/// threads while it changes.
class JAYDEV_EXPORT DeviceMessage {
public:
    static const unsigned NO_ID = 0;
    static const unsigned CMD_ID = 0;
    static const unsigned VALUE_ID = 1;

    /// Id 0, no method, null parameters, no code.
    DeviceMessage();
    /// The get-message: method "get", parameters [code]; for the code "error" {"error": true}.
    explicit DeviceMessage(const std::string& code);
    /// The set-message: method "set"; parameters the value itself when it is null, an object
    /// or an array, else [code, value].
    DeviceMessage(const std::string& code, const Json::Value& value);
    DeviceMessage(const DeviceMessage&);
    DeviceMessage& operator=(const DeviceMessage&);
    ~DeviceMessage();

    /// The set-message for code and value with another method.
    static DeviceMessage CreateObjMsg(const std::string& code, const std::string& method, const Json::Value& value);
    /// A get reply whose parameters are the value itself.
    static DeviceMessage CreateDebugGetResponse(const std::string& code, const Json::Value& value);

    int getId() const;
    std::string getMethod() const;
    void setMethod(const std::string& method);
    std::string getCode() const;
    void setCode(const std::string& code);
    std::string getErrorString() const;
    void setErrorString(const std::string& text);

    /// Copies of the parameters (a reply's result).
    Json::Value getParams() const;
    Json::Value getValue() const;
    void setParams(const Json::Value& params);
    /// Appends one parameter; null parameters become a one-element array. Parameters that
    /// are neither null nor an array raise HalvaneExceptionRuntime.
    void addParameter(const Json::Value& value);

    /// The named parameter, added as null when missing (null parameters become an object).
    /// Parameters that are neither null nor an object raise HalvaneExceptionRuntime
    /// "Parameter is not an object.".
    Json::Value& operator[](const std::string& name);
    /// The parameter at `index`: index n of n parameters is null, an index past it raises
    /// HalvaneIndexOutOfBoundsException. Parameters that are neither an array nor null give null.
    Json::Value operator[](unsigned index) const;
    /// The same copy; keeps message[0] on a message that is not const from meaning a name.
    Json::Value operator[](unsigned index);
    Json::Value getParamAt(unsigned index) const;
    /// Whether the parameters are an object with that member.
    bool paramExists(const std::string& name) const;

    /// Messages are equal when their ids are.
    bool operator==(const DeviceMessage& other) const;

    /// The code is "error", or the parameters (null or an object) have a member "error", or
    /// the parameters (an array) hold the string "error".
    bool isResultError() const;
    bool isResultNull() const;
    bool isResultNullOrError() const;

    /// The JSON-RPC object as compact text, ending with one line feed.
    std::string toString() const;

protected:
    void setId(int id);

private:
    friend class JsonParser;

    int m_id = 0;
    std::string m_method;
    Json::Value m_params;
    std::string m_code;
    std::string m_errorString;
};

}  // namespace Jaydev
