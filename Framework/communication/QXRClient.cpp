#include "communication/QXRClient.h"

#include "protocol/JsonProtocolHandler.h"
#include "protocol/RoutedJsonServiceProtocolHandler.h"

#include "Common/JsonCompat.h"

#include <chrono>
#include <stdexcept>

namespace Halvane {
namespace DeviceFramework2 {
namespace Communication {

QXRClient::QXRClient()
    : m_transport(createWebSocketClient()),
      m_protocolHandler(std::make_shared<Protocol::RoutedJsonServiceProtocolHandler>()) {}

QXRClient::~QXRClient() {
    // No new attempt, none pending, then the transport closed and stopped; the table of
    // waiting requests goes last, with the base.
    m_strategy.stop();
    m_transport->disconnect();
    m_transport.reset();
}

void QXRClient::establishConnection(const std::string& url, const std::vector<char>& caBytes, ReportCallback report) {
    // One attempt at a time: a scheduled one gives way to this one.
    m_strategy.cancelPendingAttempt();
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        m_url = url;
        m_caBytes = caBytes;
    }
    ServiceCallbacks callbacks;
    callbacks.textReceived = [this](std::string text) {
        try {
            handleTextMessageReceived(std::move(text));
        } catch (const std::exception& e) {
            if (m_report)
                m_report("QXR Connection", std::string("Received message not handled: ") + e.what());
        }
    };
    callbacks.report = report;
    callbacks.connected = [this] { m_strategy.notifyConnected(); };
    callbacks.disconnected = [this] { m_strategy.notifyDisconnected(); };
    m_transport->setCallbacks(std::move(callbacks));
    m_report = std::move(report);
    m_strategy.configure(1000, 60000, 60000, 1.5);
    m_strategy.setConnectAction([this] { connectTransport(); });
    connectTransport();
}

void QXRClient::connectTransport() {
    std::string url;
    std::vector<char> caBytes;
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        url = m_url;
        caBytes = m_caBytes;
    }
    m_transport->connect(url, caBytes);
}

std::future<Json::Value> QXRClient::send(const std::string& method, const Json::Value params) {
    Json::Value request;
    const int id = m_protocolHandler->buildJsonRequest(request, method, params);
    return sendMessage(request, std::to_string(id));
}

Json::Value QXRClient::call(const std::string& method, const Json::Value params, int timeoutSeconds) {
    Json::Value request;
    const std::string id = std::to_string(m_protocolHandler->buildJsonRequest(request, method, params));
    std::future<Json::Value> reply = sendMessage(request, id);
    if (!reply.valid())
        throw std::future_error(std::future_errc::no_state);
    if (reply.wait_for(std::chrono::seconds(timeoutSeconds)) != std::future_status::ready) {
        // The entry goes; a reply that still comes is dropped. When the reply won the race,
        // it is there to be read.
        if (abandonRequest(id))
            throw std::runtime_error("QXRClient timed out waiting for QXR response");
    }
    return reply.get();
}

void QXRClient::fireAndForget(const Json::Value message) {
    m_transport->sendText(Common::JsonCompat::writeCompactLine(message));
}

std::shared_ptr<Protocol::JsonProtocolHandler> QXRClient::protocolHandler() const {
    return m_protocolHandler;
}

std::string QXRClient::url() const {
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_url;
}

std::string QXRClient::extractRequestUid(const Json::Value message) {
    using Common::JsonCompat::hasMember;
    // Only a reply with a whole-number id answers a request; requests and notifications of
    // the service, and replies with other ids, are inbound messages.
    if (!hasMember(message, "id") || hasMember(message, "method") ||
        !(hasMember(message, "result") || hasMember(message, "error")))
        return std::string();
    const Json::Value& id = message["id"];
    if (id.type() != Json::intValue && id.type() != Json::uintValue)
        return std::string();
    return std::to_string(Common::JsonCompat::asIntOrRuntimeError(id));
}

void QXRClient::handleInboundMessageReceived(const Json::Value message) {
    if (m_report)
        m_report("QXR Connection", "Inbound message received: " + Common::JsonCompat::writeCompactLine(message));
}

}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane
