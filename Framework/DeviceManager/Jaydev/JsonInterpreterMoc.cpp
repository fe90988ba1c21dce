#include "DeviceManager/Jaydev/JsonInterpreterMoc.h"

#include "Communicator/DeviceException.h"

#include <algorithm>

namespace UnitTestJaydev {
namespace {

// Parameters match when either is null or an array; two objects when either has no members
// or a member both have is equal in both; anything else by JSON equality.
bool paramsMatch(const Json::Value& expected, const Json::Value& given) {
    if (expected.isNull() || expected.isArray() || given.isNull() || given.isArray())
        return true;
    if (expected.isObject() && given.isObject()) {
        if (expected.empty() || given.empty())
            return true;
        for (const std::string& name : expected.getMemberNames()) {
            if (given.isMember(name) && given[name] == expected[name])
                return true;
        }
        return false;
    }
    return expected == given;
}

}  // namespace

JsonInterpreterMoc::JsonInterpreterMoc(bool ordered) : Jaydev::JsonInterpreter(nullptr), m_ordered(ordered) {}

JsonInterpreterMoc::~JsonInterpreterMoc() = default;

Json::Value JsonInterpreterMoc::getValue(const std::string& code) {
    Jaydev::DeviceMessage message(code);
    message.setMethod("get");
    return sendMsgAndCatchExceptions(message).getParams();
}

Json::Value JsonInterpreterMoc::setValue(const std::string& code, const Json::Value& value) {
    Jaydev::DeviceMessage message(code, value);
    message.setMethod("set");
    return sendMsgAndCatchExceptions(message).getParams();
}

Json::Value JsonInterpreterMoc::getAttributes(const std::string& code) {
    Jaydev::DeviceMessage message(code);
    message.setMethod("getAttributes");
    return sendMsgAndCatchExceptions(message).getParams();
}

Json::Value JsonInterpreterMoc::getProperties(const std::string& code) {
    Jaydev::DeviceMessage message(code);
    message.setMethod("getProperties");
    return sendMsgAndCatchExceptions(message).getParams();
}

void JsonInterpreterMoc::addSequence(const Jaydev::DeviceMessage& request, Jaydev::DeviceMessage reply, bool flag) {
    Entry entry;
    entry.request = request;
    entry.flag = flag;
    entry.response.reply = std::move(reply);
    m_expected.push_back(std::move(entry));
}

int JsonInterpreterMoc::getSequenceIdx(const Jaydev::DeviceMessage& message) const {
    const std::size_t candidates = m_ordered ? std::min<std::size_t>(1, m_expected.size()) : m_expected.size();
    for (std::size_t i = 0; i < candidates; ++i) {
        const Jaydev::DeviceMessage& request = m_expected[i].request;
        if (request.getId() == message.getId() && request.getMethod() == message.getMethod() &&
            request.getCode() == message.getCode() && paramsMatch(request.getParams(), message.getParams()))
            return static_cast<int>(i);
    }
    return -1;
}

Jaydev::DeviceMessage JsonInterpreterMoc::sendAndGetReply(const Jaydev::DeviceMessage& message, unsigned timeoutMs) {
    if (m_bypassMethods.count(message.getMethod()))
        return Jaydev::JsonInterpreter::sendAndGetReply(message, timeoutMs);
    if (m_expected.empty())
        HALVANE_THROW(DeviceException, L"send(cmd) but no more commands expected");
    const int index = getSequenceIdx(message);
    if (index < 0)
        HALVANE_THROW(DeviceException, L"Unexpected command in JsonCommunicatorMoc");
    m_received.push_back(message);
    m_requestMethod = Json::Value(message.getMethod());
    m_requestParams = message.getParams();
    Entry& entry = m_expected[static_cast<std::size_t>(index)];
    Jaydev::DeviceMessage reply = entry.response.reply;
    entry.response.answered = true;
    entry.response.lastParams = message.getParams();
    entry.response.paramsHistory.push_back(message.getParams());
    if (m_ordered)
        m_expected.pop_front();
    return reply;
}

JsonInterpreterMoc::ResponseStruct JsonInterpreterMoc::getResponseToMsg(const Jaydev::DeviceMessage& message) const {
    const int index = getSequenceIdx(message);
    if (index < 0)
        HALVANE_THROW(DeviceException, L"Unexpected command in JsonCommunicatorMoc");
    return m_expected[static_cast<std::size_t>(index)].response;
}

void JsonInterpreterMoc::triggerSequence() {
    if (m_expected.empty())
        HALVANE_THROW(DeviceException, L"triggerSequence() but no commands expected");
    const Jaydev::DeviceMessage reply = m_expected.front().response.reply;
    m_expected.pop_front();
    emitMessage(reply);
}

void JsonInterpreterMoc::clearSequences() {
    m_expected.clear();
    m_received.clear();
}

Jaydev::DeviceMessage JsonInterpreterMoc::popNextReceivedMsg() {
    if (m_received.empty())
        HALVANE_THROW(DeviceException, L"No received message to pop");
    Jaydev::DeviceMessage message = m_received.front();
    m_received.pop_front();
    return message;
}

Jaydev::DeviceMessage JsonInterpreterMoc::popLastReceivedMsg() {
    if (m_received.empty())
        HALVANE_THROW(DeviceException, L"No received message to pop");
    Jaydev::DeviceMessage message = m_received.back();
    m_received.pop_back();
    return message;
}

int JsonInterpreterMoc::expectedSize() const {
    return static_cast<int>(m_expected.size());
}

int JsonInterpreterMoc::receivedSize() const {
    return static_cast<int>(m_received.size());
}

const Json::Value& JsonInterpreterMoc::getRequestMethod() const {
    return m_requestMethod;
}

const Json::Value& JsonInterpreterMoc::getRequestParams() const {
    return m_requestParams;
}

void JsonInterpreterMoc::addBypassMethod(const std::string& method) {
    m_bypassMethods.insert(method);
}

void JsonInterpreterMoc::removeAllBypassMethods() {
    m_bypassMethods.clear();
}

Jaydev::DeviceMessage JsonInterpreterMoc::createResponse(const Json::Value& value) {
    Jaydev::DeviceMessage reply;
    reply.setCode("result");
    reply.setParams(value);
    return reply;
}

Jaydev::DeviceMessage JsonInterpreterMoc::createValueResponse(const Json::Value& value) {
    Json::Value params(Json::objectValue);
    params["value"] = value;
    return createResponse(params);
}

Jaydev::DeviceMessage JsonInterpreterMoc::createErrorResponse() {
    Json::Value params(Json::objectValue);
    params["error"] = true;
    Jaydev::DeviceMessage reply;
    reply.setParams(params);
    return reply;
}

}  // namespace UnitTestJaydev
