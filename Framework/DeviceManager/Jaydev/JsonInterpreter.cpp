#include "DeviceManager/Jaydev/JsonInterpreter.h"

#include "DeviceManager/Jaydev/JsonConnection.h"
#include "DeviceManager/Jaydev/JsonParser.h"
#include "DeviceManager/Jaydev/ProcessClock.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Communicator/DeviceException.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <exception>
#include <vector>

namespace Jaydev {
namespace {

log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonInterpreter"));

DeviceMessage errorReply(const std::string& text) {
    DeviceMessage reply("error");
    reply.setErrorString(text);
    return reply;
}

}  // namespace

JsonInterpreter::JsonInterpreter(Communicator* communicator)
    : m_connection(std::make_unique<JsonConnection>(communicator)), m_parser(std::make_unique<JsonParser>()) {}

JsonInterpreter::~JsonInterpreter() = default;

std::string JsonInterpreter::logContext() const {
    return m_connection->getLogContext();
}

Json::Value JsonInterpreter::getValue(const std::string& code) {
    return sendMsg("get", code).getParams();
}

Json::Value JsonInterpreter::setValue(const std::string& code, const Json::Value& value) {
    return sendMsg("set", code, value).getParams();
}

Json::Value JsonInterpreter::getAttributes(const std::string& code) {
    return sendMsg("getAttributes", code).getParams();
}

Json::Value JsonInterpreter::getProperties(const std::string& code) {
    return sendMsg("getProperties", code).getParams();
}

DeviceMessage JsonInterpreter::sendMethodMsg(const std::string& method, const Json::Value& value) {
    return sendMsg(method, std::string(), value);
}

DeviceMessage JsonInterpreter::sendMethodMsg(const std::string& method) {
    return sendMsg(method, std::string());
}

DeviceMessage JsonInterpreter::sendMethodMsgWithTimeout(const std::string& method, const Json::Value& value,
                                                        unsigned timeoutMs) {
    LOG4CXX_TRACE(logger, logContext() + "JsonInterpreter::sendMethodMsgWithTimeout() --> '" + method + "(" +
                              std::to_string(timeoutMs) + "ms)'");
    DeviceMessage message(std::string(), value);
    message.setMethod(method);
    return sendAndGetReply(message, timeoutMs);
}

DeviceMessage JsonInterpreter::sendMsg(const std::string& method, const std::string& code, const Json::Value& value) {
    DeviceMessage message(code, value);
    message.setMethod(method);
    return sendMsgAndCatchExceptions(message);
}

DeviceMessage JsonInterpreter::sendMsg(const std::string& method, const std::string& code) {
    DeviceMessage message(code);
    message.setMethod(method);
    return sendMsgAndCatchExceptions(message);
}

DeviceMessage JsonInterpreter::sendMsg(const std::string& method) {
    DeviceMessage message;
    message.setMethod(method);
    return sendMsgAndCatchExceptions(message);
}

void JsonInterpreter::sendBatchMessage(const std::list<DeviceMessage*>& messages) {
    for (DeviceMessage* message : messages) {
        if (message)
            sendMsgAndCatchExceptions(*message);
    }
}

DeviceMessage JsonInterpreter::sendMsgAndCatchExceptions(const DeviceMessage& message) {
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    const std::string what = message.getMethod() + "(" + message.getCode() + ")'";
    LOG4CXX_TRACE(logger, logContext() + "JsonInterpreter::sendMsg() --> '" + what);
    try {
        return sendAndGetReply(message, kSendTimeoutMs);
    } catch (const HalvaneTimedOutException& e) {
        LOG4CXX_WARN(logger, logContext() + "JsonInterpreter::sendMsg() Timedout Exception '" + what);
        return errorReply(e.fullMessageUtf8());
    } catch (const DeviceTimedOutException& e) {
        LOG4CXX_WARN(logger, logContext() + "JsonInterpreter::sendMsg() Device Timedout Exception '" + what);
        return errorReply(e.fullMessageUtf8());
    } catch (const HalvaneParseException& e) {
        LOG4CXX_ERROR(logger, logContext() + "JsonInterpreter::sendMsg() Parse Exception '" + message.getMethod() +
                                  "(" + message.getCode() + ")' - " + Common::wideToUtf8(e.message));
        return errorReply(e.fullMessageUtf8());
    } catch (const DeviceNotConnectedException& e) {
        LOG4CXX_INFO(logger, logContext() + "JsonInterpreter::sendMsg() Device Not Connected Exception '" + what);
        return errorReply(e.fullMessageUtf8());
    } catch (...) {
        LOG4CXX_ERROR(logger, logContext() + "JsonInterpreter::sendMsg() Other Exception '" + what);
        return errorReply(std::string());
    }
}

DeviceMessage JsonInterpreter::sendAndGetReply(const DeviceMessage& message, unsigned timeoutMs) {
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    // The connection is held from the request to its reply, so that another user of the
    // communicator cannot take the reply for its own.
    JsonConnection::ExchangeScope exchange(*m_connection);
    Json::Value request = JsonParser::convertToJsonValue(message);
    m_connection->sendMsg(request);
    const Json::Value id = request["id"];
    // A callback run during this wait may start an exchange of its own on this thread; the
    // reply to this request can then arrive during that inner wait, which keeps it here.
    m_waitingIds.push_back(id);
    struct WaitScope {
        JsonInterpreter& self;
        const Json::Value& id;
        ~WaitScope() {
            self.m_waitingIds.pop_back();
            auto& kept = self.m_repliesForOuterExchanges;
            kept.erase(
                std::remove_if(kept.begin(), kept.end(), [this](const auto& entry) { return entry.first == id; }),
                kept.end());
        }
    } waitScope{*this, id};
    const std::int64_t deadline = ProcessClock::milliseconds() + static_cast<std::int64_t>(timeoutMs);
    unsigned waitMs = timeoutMs;
    for (;;) {
        for (auto it = m_repliesForOuterExchanges.begin(); it != m_repliesForOuterExchanges.end(); ++it) {
            if (it->first == id) {
                const Json::Value kept = it->second;
                m_repliesForOuterExchanges.erase(it);
                return JsonParser::convertToMessage(kept);
            }
        }
        const Json::Value received = m_connection->readMsg(waitMs);
        if (!received.isNull()) {
            const bool hasId = received.isMember("id");
            if (hasId && received["id"] == id)
                return JsonParser::convertToMessage(received);
            const auto outerEnd = m_waitingIds.end() - 1;
            if (hasId && std::find(m_waitingIds.begin(), outerEnd, received["id"]) != outerEnd)
                m_repliesForOuterExchanges.emplace_back(received["id"], received);  // an outer exchange's reply
            else
                emitMessage(
                    JsonParser::convertToMessage(received));  // a notification, or a late reply to an earlier request
        }
        const std::int64_t now = ProcessClock::milliseconds();
        if (now >= deadline)
            break;
        waitMs = static_cast<unsigned>(deadline - now);  // the whole wait stays within the time-out
    }
    throw HalvaneTimedOutException(__FILE__, __LINE__,
                                   Common::utf8ToWide(logContext() + "JsonConnection read line timed out"));
}

void JsonInterpreter::processMessages() {
    std::lock_guard<std::recursive_mutex> lock(m_requestLock);
    JsonConnection::ExchangeScope exchange(*m_connection);
    const Json::Value received = m_connection->readMsg(kPollTimeoutMs);
    if (!received.isNull())
        emitMessage(JsonParser::convertToMessage(received));
}

void JsonInterpreter::emitMessage(const DeviceMessage& message) {
    if (!m_emitMessages.load())
        return;
    const std::string method = message.getMethod();
    std::string key;
    if (method == "notify")
        key = message.getCode();
    else if (method.find("Notify") != std::string::npos || method.find("notify") != std::string::npos)
        key = method;
    else
        return;
    std::lock_guard<std::recursive_mutex> lock(m_callbackLock);
    // A copy, so that a callback may remove itself or add others while the list is walked.
    std::vector<Callback> matching;
    const auto range = m_callbacks.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        matching.push_back(it->second);
    for (const Callback& callback : matching) {
        try {
            callback(message);
        } catch (const HalvaneExceptionBase& e) {
            LOG4CXX_ERROR(logger, logContext() + "JsonInterpreter::emitMessage() callback of '" + key +
                                      "' failed: " + e.fullMessageUtf8());
        } catch (const std::exception& e) {
            LOG4CXX_ERROR(logger, logContext() + "JsonInterpreter::emitMessage() callback of '" + key +
                                      "' failed: " + e.what());
        } catch (...) {
            LOG4CXX_ERROR(logger, logContext() + "JsonInterpreter::emitMessage() callback of '" + key + "' failed");
        }
    }
}

JsonInterpreter::CallbackHandle JsonInterpreter::addCallback(const std::string& name, Callback callback) {
    std::lock_guard<std::recursive_mutex> lock(m_callbackLock);
    return m_callbacks.emplace(name, std::move(callback));  // after the entries of the same name
}

void JsonInterpreter::removeCallback(CallbackHandle handle) {
    std::lock_guard<std::recursive_mutex> lock(m_callbackLock);
    m_callbacks.erase(handle);
}

void JsonInterpreter::setEmitMessages(bool emit) {
    m_emitMessages.store(emit);
}

Communicator* JsonInterpreter::setCommunicator(Communicator* communicator, bool recreate) {
    Communicator* previous = m_connection->getCommunicator();
    if (recreate) {
        m_connection.reset();  // leaves the shared id counter before the new connection joins
        m_connection = std::make_unique<JsonConnection>(communicator);
    } else {
        m_connection->setCommunicator(communicator, false);
    }
    return previous;
}

std::unique_lock<std::recursive_mutex> JsonInterpreter::holdExchanges() {
    return std::unique_lock<std::recursive_mutex>(m_requestLock);
}

JsonParser* JsonInterpreter::getParser() const {
    return m_parser.get();
}

}  // namespace Jaydev
