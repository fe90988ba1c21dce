#pragma once

#include "communication/Export.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Halvane {
namespace DeviceFramework2 {
namespace Communication {

/// What a transport tells its user; each may be empty. They run on the transport's thread.
struct ServiceCallbacks {
    /// A text message arrived (UTF-8).
    std::function<void(std::string text)> textReceived;
    /// Something worth telling the user or the log happened at `source`.
    std::function<void(std::string source, const std::string& message)> report;
    std::function<void()> connected;
    std::function<void()> disconnected;
};

/// A connection that carries text messages.
class DEVICELINK_EXPORT IServiceCommunicator {
public:
    virtual ~IServiceCommunicator() = default;
    /// Queues one text message; returns at once. Lost when not connected. A text that is not
    /// UTF-8 goes as a binary message with the same bytes (a text message would alter them).
    virtual void sendText(const std::string& text) = 0;
    /// Allowed only while not connected (std::logic_error otherwise).
    virtual void setCallbacks(ServiceCallbacks callbacks) = 0;
    virtual bool isConnected() const = 0;
};

/// The socket states, numbered as the socket library numbers them.
enum class ConnectedState : int {
    Unconnected = 0,
    HostLookup = 1,
    Connecting = 2,
    Connected = 3,
    Bound = 4,
    Listening = 5,
    Closing = 6,
};

/// The state's sentence; "unknown state." for any other value.
DEVICELINK_EXPORT std::string toString(ConnectedState state);

/// A WebSocket transport that runs its socket on a thread of its own.
class DEVICELINK_EXPORT AbstractWebSocketClient : public IServiceCommunicator {
public:
    /// Opens the socket at `url` (ws:// or wss://); `caBytes` in PEM are the only CAs trusted
    /// (empty: the platform's). Returns when the attempt connected or ended, its reports made;
    /// throws HalvaneException when it did neither within the connect time-out.
    virtual void connect(const std::string& url, const std::vector<char>& caBytes) = 0;
    /// Closes the socket (close code 1000) and waits until it is closed.
    virtual void disconnect() = 0;
    virtual ConnectedState connectedState() const = 0;
};

/// A new WebSocket transport.
DEVICELINK_EXPORT std::unique_ptr<AbstractWebSocketClient> createWebSocketClient();

}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane
