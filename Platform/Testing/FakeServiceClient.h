#pragma once

#include "communication/AbstractAsyncJsonServiceClient.h"
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#define PLATFORMTESTINGROUTED_EXPORT __attribute__((visibility("default")))

namespace PlatformTesting {

/// A service client without a transport: every message sent goes to the test's function (and
/// into the list sent()); reply(text) hands a received text to the client as its transport
/// would. With breakPromises(true) requests are sent but their reply futures fail at once
/// with the broken-promise error. Messages that answer no request are kept in inbound().
/// Every member may be called from any thread.
class PLATFORMTESTINGROUTED_EXPORT FakeServiceClient
    : public Halvane::DeviceFramework2::Communication::AbstractAsyncJsonServiceClient {
public:
    using Sink = std::function<void(const Json::Value& message)>;

    explicit FakeServiceClient(Sink sink = nullptr);
    ~FakeServiceClient() override;

    std::future<Json::Value> sendMessage(const Json::Value message, const std::string requestUid) override;
    void fireAndForget(const Json::Value message) override;
    std::shared_ptr<Halvane::DeviceFramework2::Protocol::JsonProtocolHandler> protocolHandler() const override;

    /// Receives `text` as if the service had sent it.
    void reply(const std::string& text);
    void breakPromises(bool on);
    std::vector<Json::Value> sent() const;
    std::vector<Json::Value> inbound() const;

private:
    std::string extractRequestUid(const Json::Value message) override;
    void handleInboundMessageReceived(const Json::Value message) override;

    const Sink m_sink;
    const std::shared_ptr<Halvane::DeviceFramework2::Protocol::JsonProtocolHandler> m_handler;
    mutable std::mutex m_mutex;  // guards the lists and the flag
    std::vector<Json::Value> m_sent;
    std::vector<Json::Value> m_inbound;
    bool m_breakPromises = false;
};

}  // namespace PlatformTesting
