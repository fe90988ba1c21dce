#pragma once

#include <QByteArray>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PlyraTest {

/// A WebSocket server on 127.0.0.1 with a port the system chose, on a thread of its own (so
/// that a client's blocking connect can reach it). Plain ws, or wss with the given server
/// certificate and key. It collects every text it receives, answers each with what the
/// responder returns, and sends, or drops every connection, on request. A binary message is
/// collected and answered like a text, with its bytes as they came. It stops with the object.
class WebSocketPeer {
public:
    struct Tls {
        QByteArray certificatePem;
        QByteArray keyPem;
    };
    /// The texts to send back for one received text (none: stay silent). Runs on the peer's thread.
    using Responder = std::function<std::vector<std::string>(const std::string& received)>;

    explicit WebSocketPeer(const Tls* tls = nullptr, Responder responder = Responder());
    ~WebSocketPeer();
    WebSocketPeer(const WebSocketPeer&) = delete;
    WebSocketPeer& operator=(const WebSocketPeer&) = delete;

    int port() const;
    /// "ws://host:port" or "wss://host:port".
    std::string url(const std::string& host = "127.0.0.1") const;
    /// Sends `text` to every open connection (in order with the answers).
    void sendToAll(const std::string& text);
    /// Aborts every open connection.
    void dropAll();
    /// Connections accepted (upgraded) so far.
    int connections() const;
    bool waitForConnections(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Waits until `count` of the accepted connections have closed (or `timeout` passed).
    bool waitForClosedConnections(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Waits until `count` texts were received in all (or `timeout` passed) and returns them.
    std::vector<std::string> waitForTexts(std::size_t count,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// For each message received so far, in the order of waitForTexts: whether it came as a
    /// binary message.
    std::vector<bool> binaryFlags() const;

    class Worker;

private:
    std::unique_ptr<Worker> m_worker;
};

}  // namespace PlyraTest
