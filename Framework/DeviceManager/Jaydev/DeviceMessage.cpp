/*
 * Holds one device message as a plain value and builds the parameter layouts for get, set and
 * reply messages. The constructors and factories choose the shape of m_params: null, an array or
 * an object. The accessors then test that shape before they touch it, and either raise an
 * exception or return null when it does not fit. Error detection reads both the code and the
 * parameters, and toString passes the message through JsonParser.
 */
#include "DeviceManager/Jaydev/DeviceMessage.h"

#include "DeviceManager/Jaydev/JsonParser.h"

#include "Common/HalvaneException.h"
#include "Common/JsonCompat.h"

namespace Jaydev {
namespace {

// Serves as a message code, as a member name and as an array element; isResultError looks for it
// in all three places.
const char kErrorCode[] = "error";

// With code "x", the value 5 becomes ["x", 5], while [1, 2] stays [1, 2] and the code is then
// absent from the parameters.
Json::Value setMessageParams(const std::string& code, const Json::Value& value) {
    if (value.isNull() || value.isObject() || value.isArray())
        return value;
    Json::Value params(Json::arrayValue);
    params.append(code);
    params.append(value);
    return params;
}

}  // namespace

DeviceMessage::DeviceMessage() = default;

DeviceMessage::DeviceMessage(const std::string& code) : m_method("get"), m_code(code) {
    if (code == kErrorCode) {
        m_params = Json::Value(Json::objectValue);
        m_params[kErrorCode] = true;
    } else {
        m_params = Json::Value(Json::arrayValue);
        m_params.append(code);
    }
}

// Members are initialised in the order of their declaration, m_params before m_code, so the helper
// must be given the argument code and not the member.
DeviceMessage::DeviceMessage(const std::string& code, const Json::Value& value)
    : m_method("set"), m_params(setMessageParams(code, value)), m_code(code) {}

DeviceMessage::DeviceMessage(const DeviceMessage&) = default;
DeviceMessage& DeviceMessage::operator=(const DeviceMessage&) = default;
DeviceMessage::~DeviceMessage() = default;

DeviceMessage DeviceMessage::CreateObjMsg(const std::string& code, const std::string& method,
                                          const Json::Value& value) {
    DeviceMessage message(code, value);
    message.m_method = method;
    return message;
}

// Starts from an empty message because the set constructor would wrap a scalar: 5 has to stay 5
// here, not become [code, 5].
DeviceMessage DeviceMessage::CreateDebugGetResponse(const std::string& code, const Json::Value& value) {
    DeviceMessage message;
    message.m_method = "get";
    message.m_code = code;
    message.m_params = value;
    return message;
}

int DeviceMessage::getId() const {
    return m_id;
}

// Protected, so the public interface offers no way to change an id; derived classes can, and so
// can JsonParser as a friend.
void DeviceMessage::setId(int id) {
    m_id = id;
}

std::string DeviceMessage::getMethod() const {
    return m_method;
}

void DeviceMessage::setMethod(const std::string& method) {
    m_method = method;
}

std::string DeviceMessage::getCode() const {
    return m_code;
}

// Changes the member alone. A get-message for "a" keeps the parameters ["a"] after setCode("b").
void DeviceMessage::setCode(const std::string& code) {
    m_code = code;
}

std::string DeviceMessage::getErrorString() const {
    return m_errorString;
}

void DeviceMessage::setErrorString(const std::string& text) {
    m_errorString = text;
}

Json::Value DeviceMessage::getParams() const {
    return m_params;
}

Json::Value DeviceMessage::getValue() const {
    return m_params;
}

void DeviceMessage::setParams(const Json::Value& params) {
    m_params = params;
}

void DeviceMessage::addParameter(const Json::Value& value) {
    if (!Common::JsonCompat::isArrayOrNull(m_params))
        HALVANE_THROW(HalvaneExceptionRuntime, L"Parameter is not an array.");
    m_params.append(value);
}

// The reference points into m_params and is no longer valid once the parameters are replaced. Even
// a mere read inserts a missing name: looking up "error" this way makes isResultError true
// afterwards. Use paramExists to test for a name.
Json::Value& DeviceMessage::operator[](const std::string& name) {
    if (!Common::JsonCompat::isObjectOrNull(m_params))
        HALVANE_THROW(HalvaneExceptionRuntime, L"Parameter is not an object.");
    return m_params[name];
}

Json::Value DeviceMessage::operator[](unsigned index) const {
    return getParamAt(index);
}

Json::Value DeviceMessage::operator[](unsigned index) {
    return getParamAt(index);
}

// With two parameters, indexes 0 and 1 give the elements, 2 gives null and 3 raises the exception.
// Null parameters have size 0, so index 0 gives null and 1 raises.
Json::Value DeviceMessage::getParamAt(unsigned index) const {
    if (!Common::JsonCompat::isArrayOrNull(m_params))
        return Json::Value();
    if (index > m_params.size())
        HALVANE_THROW(HalvaneIndexOutOfBoundsException, L"Index[index] is greater than size of params");
    if (index == m_params.size())
        return Json::Value();
    return m_params[index];
}

bool DeviceMessage::paramExists(const std::string& name) const {
    return Common::JsonCompat::hasMember(m_params, name.c_str());
}

// Code, method and parameters play no part, so two messages that both still have the default id 0
// compare equal.
bool DeviceMessage::operator==(const DeviceMessage& other) const {
    return m_id == other.m_id;
}

bool DeviceMessage::isResultError() const {
    if (m_code == kErrorCode)
        return true;
    if (Common::JsonCompat::isObjectOrNull(m_params))
        return Common::JsonCompat::hasMember(m_params, kErrorCode);
    if (m_params.isArray()) {
        // Only top-level elements count, but at any position: a set-message with the value "error"
        // has the parameters [code, "error"] and is reported as an error. The isString test comes
        // first because asString raises an exception for arrays and objects.
        for (const Json::Value& element : m_params)
            if (element.isString() && element.asString() == kErrorCode)
                return true;
    }
    return false;
}

// An empty array or object is not null, so it does not count here.
bool DeviceMessage::isResultNull() const {
    return m_params.isNull();
}

bool DeviceMessage::isResultNullOrError() const {
    return isResultError() || isResultNull();
}

std::string DeviceMessage::toString() const {
    return Common::JsonCompat::write(JsonParser::convertToJsonValue(*this)) + "\n";
}

}  // namespace Jaydev
