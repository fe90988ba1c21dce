/*
 * Plays the service side of a client in memory: outgoing messages are recorded and passed to the
 * sink, and texts given to reply() enter the base class's receive path. The mutex is released
 * before the sink runs, so a sink may itself read sent() or switch breakPromises().
 */
#include "Testing/FakeServiceClient.h"

#include "protocol/RoutedJsonServiceProtocolHandler.h"

namespace PlatformTesting {

FakeServiceClient::FakeServiceClient(Sink sink)
    : m_sink(std::move(sink)),
      m_handler(std::make_shared<Halvane::DeviceFramework2::Protocol::RoutedJsonServiceProtocolHandler>()) {}

FakeServiceClient::~FakeServiceClient() = default;

std::future<Json::Value> FakeServiceClient::sendMessage(const Json::Value message, const std::string requestUid) {
    bool broken = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        broken = m_breakPromises;
    }
    if (!broken)
        return AbstractAsyncJsonServiceClient::sendMessage(message, requestUid);
    // The base class is not told of this request, yet the message is recorded and reaches the sink
    // like any other.
    fireAndForget(message);
    std::promise<Json::Value> dropped;
    return dropped.get_future();  // the promise goes with this scope: the future is broken
}

void FakeServiceClient::fireAndForget(const Json::Value message) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the sink runs, so a sink that reads sent() finds the message there.
        m_sent.push_back(message);
    }
    if (m_sink)
        m_sink(message);
}

std::shared_ptr<Halvane::DeviceFramework2::Protocol::JsonProtocolHandler> FakeServiceClient::protocolHandler() const {
    return m_handler;
}

void FakeServiceClient::reply(const std::string& text) {
    handleTextMessageReceived(text);
}

void FakeServiceClient::breakPromises(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_breakPromises = on;
}

std::vector<Json::Value> FakeServiceClient::sent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
}

std::vector<Json::Value> FakeServiceClient::inbound() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inbound;
}

std::string FakeServiceClient::extractRequestUid(const Json::Value message) {
    // The type test comes first because isMember() is meant for objects, not for arrays or
    // strings.
    if (!message.isObject() || !message.isMember("id"))
        return std::string();
    const Json::Value& id = message["id"];
    if (id.isString())
        return id.asString();
    // Numbers become text, so the ids 7 and "7" both give "7". An id of another type counts as
    // none and gives the empty string.
    if (id.isIntegral())
        return std::to_string(id.asLargestInt());
    return std::string();
}

void FakeServiceClient::handleInboundMessageReceived(const Json::Value message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inbound.push_back(message);
}

}  // namespace PlatformTesting
