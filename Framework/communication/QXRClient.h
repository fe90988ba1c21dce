#pragma once

#include "communication/AbstractAsyncJsonServiceClient.h"
#include "communication/AbstractWebSocketClient.h"
#include "communication/Export.h"
#include "communication/ExponentialBackoffConnectionStrategy.h"
#include <json/json.h>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Halvane {
namespace DeviceFramework2 {
namespace Protocol {
class RoutedJsonServiceProtocolHandler;
}

namespace Communication {

/// The client of the QXR web service: JSON-RPC 2.0 over one WebSocket, kept alive by
/// reconnecting with an exponential back-off after every disconnection. send, call and
/// fireAndForget may be called from any thread but the transport's; replies, reports and the
/// strategy's notifications run on the transport thread.
class DEVICELINK_EXPORT QXRClient : public AbstractAsyncJsonServiceClient {
public:
    using ReportCallback = std::function<void(std::string source, const std::string& message)>;

    QXRClient();
    /// Stops the reconnection, closes the transport, then fails the requests still waiting.
    ~QXRClient() override;

    /// Connects to `url` once on the calling thread (up to the connect time-out) and keeps the
    /// connection alive from then on. Throws what the transport's setCallbacks and connect throw.
    void establishConnection(const std::string& url, const std::vector<char>& caBytes, ReportCallback report);
    /// Sends a request; the future becomes ready with the whole reply.
    std::future<Json::Value> send(const std::string& method, const Json::Value params);
    /// Sends a request and waits up to `timeoutSeconds` for the whole reply; std::runtime_error
    /// "QXRClient timed out waiting for QXR response" when it does not come.
    Json::Value call(const std::string& method, const Json::Value params, int timeoutSeconds);
    void fireAndForget(const Json::Value message) override;
    std::shared_ptr<Protocol::JsonProtocolHandler> protocolHandler() const override;
    std::string url() const;

    /// The strategy that reconnects; tests give it their own scheduler and clock.
    ExponentialBackoffConnectionStrategy& strategy() { return m_strategy; }

private:
    std::string extractRequestUid(const Json::Value message) override;
    void handleInboundMessageReceived(const Json::Value message) override;
    void connectTransport();

    std::unique_ptr<AbstractWebSocketClient> m_transport;
    std::shared_ptr<Protocol::RoutedJsonServiceProtocolHandler> m_protocolHandler;
    ReportCallback m_report;  // written by establishConnection before the transport runs
    ExponentialBackoffConnectionStrategy m_strategy;
    mutable std::mutex m_settingsMutex;  // guards the URL and the CA bytes
    std::string m_url;
    std::vector<char> m_caBytes;
};

}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane
