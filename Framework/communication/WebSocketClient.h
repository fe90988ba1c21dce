#pragma once

#include "communication/AbstractWebSocketClient.h"
#include "communication/ThreadTasks.h"
#include <QAbstractSocket>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class QWebSocket;

/// The WebSocket transport: the socket and its six slots live on the client's transport
/// thread, which runs from the first connect until the client is destroyed; the callbacks run
/// there. sendText, connect and disconnect may be called from any other thread; the client
/// must not be destroyed on the transport thread.
class WebSocketClient : public QObject, public Halvane::DeviceFramework2::Communication::AbstractWebSocketClient {
    Q_OBJECT
public:
    /// Incoming messages above this size close the connection.
    static constexpr qint64 kMaxIncomingMessageBytes = 64ll * 1024 * 1024;
    /// More than this many bytes waiting to be sent close the connection as stalled.
    static constexpr qint64 kMaxUnsentBytes = 16ll * 1024 * 1024;

    explicit WebSocketClient(QObject* parent = nullptr);
    ~WebSocketClient() override;

    void sendText(const std::string& text) override;
    void setCallbacks(Halvane::DeviceFramework2::Communication::ServiceCallbacks callbacks) override;
    bool isConnected() const override;
    void connect(const std::string& url, const std::vector<char>& caBytes) override;
    void disconnect() override;
    Halvane::DeviceFramework2::Communication::ConnectedState connectedState() const override;

private Q_SLOTS:
    void onConnected();
    void onDisconnected();
    void onStateChanged(QAbstractSocket::SocketState state);
    void onError(QAbstractSocket::SocketError socketError);
    void onSslErrors(const QList<QSslError>& errors);
    void onTextMessageReceived(const QString& msg);

private:
    void report(const std::string& message) const;
    std::string source() const;
    /// Runs `work` on the transport thread, after what is queued there already.
    template <typename Work>
    void post(Work work);

    std::unique_ptr<QWebSocket> m_socket;  // lives on m_thread; created by the first connect
    // The slots' view of the socket: valid until the socket is deleted on its own thread.
    QWebSocket* m_socketOnThread = nullptr;
    std::unique_ptr<Halvane::DeviceFramework2::Communication::ThreadTasks> m_tasks;  // on m_thread, with the socket
    QThread m_thread;
    std::mutex m_mutex;  // guards the attempt counters, with m_wake
    std::condition_variable m_wake;
    std::uint64_t m_attemptsStarted = 0;
    std::uint64_t m_attemptsEnded = 0;
    std::uint64_t m_openedAttempt = 0;  // transport thread only: the attempt last opened
    std::atomic<int> m_state{0};
    Halvane::DeviceFramework2::Communication::ServiceCallbacks m_callbacks;  // replaced only while unconnected
};
