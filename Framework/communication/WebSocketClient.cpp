/*
 * Runs a QWebSocket on a thread of its own and lets other threads use it through queued tasks.
 * Calls such as sendText only queue work, while connect and disconnect also wait on m_wake until
 * the slots report progress. The slots run directly on the transport thread, update m_state and
 * the attempt counters under m_mutex, and pass events to the callbacks. Each connect draws an
 * attempt number, so that the late end of an earlier attempt cannot wake the wait for a newer one.
 * Callbacks are set while unconnected, before connect.
 */
#include "communication/WebSocketClient.h"

#include "communication/LinkWaits.h"

#include "Common/HalvaneException.h"

#include <QByteArray>
#include <QMetaObject>
#include <QMetaType>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <chrono>
#include <future>
#include <stdexcept>

using namespace Halvane::DeviceFramework2::Communication;

namespace Halvane {
namespace DeviceFramework2 {
namespace Communication {

std::string toString(ConnectedState state) {
    // The numbers are those of QAbstractSocket::SocketState, which m_state holds as an int; 3 is
    // ConnectedState.
    switch (static_cast<int>(state)) {
    case 0: return "The socket is not connected.";
    case 1: return "The socket is performing a host name lookup.";
    case 2: return "The socket has started establishing a connection.";
    case 3: return "A connection is established.";
    case 4: return "The socket is bound to an address and port.";
    case 5: return "For internal use only.";
    case 6: return "The socket is about to close(data may still be waiting to be written).";
    default: return "unknown state.";
    }
}

std::unique_ptr<AbstractWebSocketClient> createWebSocketClient() {
    return std::make_unique<WebSocketClient>();
}

}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane

WebSocketClient::WebSocketClient(QObject* parent) : QObject(parent) {
    m_thread.setObjectName(QStringLiteral("WebSocketClient"));
}

WebSocketClient::~WebSocketClient() {
    if (m_socket) {
        // Queued tasks hold this same raw pointer. run goes through the queue in order and waits,
        // so they have all finished before the socket is deleted, and the thread ends only after
        // that.
        QWebSocket* socket = m_socket.release();
        // The socket is closed and deleted on its own thread, its signals cut first so that no
        // callback runs from here on.
        m_tasks->run([this, socket] {
            QObject::disconnect(socket, nullptr, this, nullptr);
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
            delete socket;
        });
        m_tasks->finish(m_thread);
        // The task object lives on the transport thread, so it is destroyed only once finish has
        // seen that thread end.
        m_tasks.reset();
    }
}

template <typename Work>
void WebSocketClient::post(Work work) {
    m_tasks->post(std::move(work));
}

void WebSocketClient::sendText(const std::string& text) {
    // Before the first connect there is no socket or task queue, so the text is dropped without a
    // report.
    if (!m_socket)
        return;
    QWebSocket* socket = m_socket.get();
    QByteArray bytes(text.data(), static_cast<int>(text.size()));
    QString message = QString::fromUtf8(bytes);
    // A text message carries UTF-8 only: bytes that are not UTF-8 would be replaced on the
    // way. Such a text goes as a binary message, which carries exactly the caller's bytes.
    const bool asBinary = message.toUtf8() != bytes;
    // Only the form that will be sent is kept, so a queued message does not hold its content
    // twice.
    if (asBinary)
        message.clear();
    else
        bytes.clear();
    post([this, socket, bytes, message, asBinary] {
        // The state is tested when the task runs, not when sendText is called; a text queued
        // before a disconnection is dropped here.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        // Counts what waits before this message is added: at exactly 16 MiB one more is still
        // accepted, and the next one finds the limit passed.
        if (socket->bytesToWrite() > kMaxUnsentBytes) {
            // The peer reads nothing; holding ever more text would only grow without end.
            report("Connection stalled: more than 16 MiB wait to be sent; the connection is closed");
            socket->abort();
            return;
        }
        if (asBinary)
            socket->sendBinaryMessage(bytes);
        else
            socket->sendTextMessage(message);
    });
}

void WebSocketClient::setCallbacks(ServiceCallbacks callbacks) {
    if (m_state.load() != 0)
        throw std::logic_error("WebSocketClient: can't set callbacks once connected");
    if (m_tasks)  // after the last disconnection's callbacks, which may still be queued
        m_tasks->run([this, &callbacks] { m_callbacks = std::move(callbacks); });
    else
        m_callbacks = std::move(callbacks);
}

bool WebSocketClient::isConnected() const {
    return m_state.load() == static_cast<int>(QAbstractSocket::ConnectedState);
}

ConnectedState WebSocketClient::connectedState() const {
    return static_cast<ConnectedState>(m_state.load());
}

void WebSocketClient::connect(const std::string& url, const std::vector<char>& caBytes) {
    if (isConnected())
        throw std::logic_error("WebSocketClient already connected. Can't connect elsewhere.");
    if (!m_socket) {
        // The socket is built once and reused by later connects. It has no parent, because Qt
        // refuses to move an object with a parent to another thread.
        m_socket = std::make_unique<QWebSocket>(QString(), QWebSocketProtocol::VersionLatest, nullptr);
        m_socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessageBytes);
        m_socket->setMaxAllowedIncomingFrameSize(kMaxIncomingMessageBytes);
        m_socket->moveToThread(&m_thread);
        m_socketOnThread = m_socket.get();
        m_tasks = std::make_unique<ThreadTasks>();
        m_tasks->moveToThread(&m_thread);
        qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
        qRegisterMetaType<QAbstractSocket::SocketState>("QAbstractSocket::SocketState");
        QWebSocket* socket = m_socket.get();
        // The client itself lives on another thread, so an automatic connection would queue the
        // slots there. The direct ones run them on the transport thread, where the socket and
        // m_openedAttempt may be touched.
        QObject::connect(socket, &QWebSocket::connected, this, &WebSocketClient::onConnected, Qt::DirectConnection);
        QObject::connect(socket, &QWebSocket::disconnected, this, &WebSocketClient::onDisconnected,
                         Qt::DirectConnection);
        QObject::connect(socket, &QWebSocket::sslErrors, this, &WebSocketClient::onSslErrors, Qt::DirectConnection);
        QObject::connect(socket, &QWebSocket::stateChanged, this, &WebSocketClient::onStateChanged,
                         Qt::DirectConnection);
        QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                         &WebSocketClient::onError, Qt::DirectConnection);
        QObject::connect(socket, &QWebSocket::textMessageReceived, this, &WebSocketClient::onTextMessageReceived,
                         Qt::DirectConnection);
    }
    const QList<QSslCertificate> authorities =
        QSslCertificate::fromData(QByteArray(caBytes.data(), static_cast<int>(caBytes.size())), QSsl::Pem);
    // Tells bytes without a usable certificate from no bytes at all; only the former are reported.
    const bool caBytesUnreadable = !caBytes.empty() && authorities.isEmpty();

    if (!m_thread.isRunning()) {
        // Wait until the thread runs its event dispatcher: what it made is then seen as made
        // before the first call is queued to it.
        std::promise<void> running;
        const QMetaObject::Connection started = QObject::connect(
            &m_thread, &QThread::started, &m_thread, [&running] { running.set_value(); }, Qt::DirectConnection);
        m_thread.start(QThread::InheritPriority);
        running.get_future().wait();
        // The lambda refers to the local promise, so it must not stay connected after this block.
        QObject::disconnect(started);
    }

    std::unique_lock<std::mutex> lock(m_mutex);
    // Numbered under the lock. wait_for releases the lock while it sleeps, so the slots can take
    // it and record their progress.
    const std::uint64_t attempt = ++m_attemptsStarted;
    QWebSocket* socket = m_socket.get();
    post([this, socket, authorities, caBytesUnreadable, attempt, target = QUrl(QString::fromStdString(url))] {
        if (!authorities.isEmpty()) {
            QSslConfiguration configuration = socket->sslConfiguration();
            // This replaces the list of authorities and does not add to it.
            configuration.setCaCertificates(authorities);
            socket->setSslConfiguration(configuration);
        } else if (caBytesUnreadable && m_callbacks.report) {
            m_callbacks.report("WebSocket: " + target.toString().toStdString(),
                               "The CA certificate bytes hold no PEM certificate; the platform's trusted CAs are used");
        }
        socket->open(target);
        m_openedAttempt = attempt;  // after open: the end of an earlier attempt reported inside it is not this one's
    });
    // An attempt that ended without a connection also counts as done: connect then returns
    // normally, and the outcome shows in isConnected and the callbacks.
    const bool done = m_wake.wait_for(lock, std::chrono::milliseconds(LinkWaits::instance().connectTimeoutMs.load()),
                                      [&] { return m_attemptsEnded >= attempt || isConnected(); });
    lock.unlock();
    if (!done) {
        // A peer that accepted the connection but never answers the upgrade would keep the
        // socket opening for good: the attempt ends here, and its disconnection lets the
        // reconnection go on.
        post([socket] { socket->abort(); });
        throw HalvaneException(
            L"Timed out waiting for connection to the QXR Scene. Ensure that it is open and connected in your "
            L"browser.");
    }
}

void WebSocketClient::disconnect() {
    if (!m_socket || m_state.load() == 0)
        return;
    QWebSocket* socket = m_socket.get();
    post([socket] { socket->close(QWebSocketProtocol::CloseCodeNormal, QString()); });
    // The wait ends when onStateChanged stores 0. The disconnected callback is queued separately
    // and may still run after this method has returned.
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool closed = m_wake.wait_for(lock, std::chrono::milliseconds(LinkWaits::instance().connectTimeoutMs.load()),
                                        [&] { return m_state.load() == 0; });
    lock.unlock();
    if (!closed)
        post([socket] { socket->abort(); });  // a peer that never answers the close
}

std::string WebSocketClient::source() const {
    // Uses the slots' pointer because m_socket is already empty while the destructor lets the
    // queue run out.
    return "WebSocket: " + m_socketOnThread->requestUrl().toString().toStdString();
}

void WebSocketClient::report(const std::string& message) const {
    if (m_callbacks.report)
        m_callbacks.report(source(), message);
}

void WebSocketClient::onConnected() {
    {
        // The state changes under the lock so that a waiting connect cannot miss the wake-up
        // between testing its condition and falling asleep. The callback runs after the lock is
        // released.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.store(static_cast<int>(QAbstractSocket::ConnectedState));
        m_wake.notify_all();
    }
    if (m_callbacks.connected)
        m_callbacks.connected();
}

void WebSocketClient::onDisconnected() {
    // Code, reason and attempt are captured now, because another open may change them before the
    // queued task runs.
    const QWebSocketProtocol::CloseCode code = m_socketOnThread->closeCode();
    const QString reason = m_socketOnThread->closeReason();
    const std::uint64_t attempt = m_openedAttempt;
    // The socket reports an attempt's error only after its disconnection: the waiting connect
    // and the disconnection callback follow once those reports ran.
    post([this, code, reason, attempt] {
        // A normal close, or one without a reason, is not reported. Code 1001 with the reason
        // "restart" gives "Connection closed: restart (1001)".
        if (code != QWebSocketProtocol::CloseCodeNormal && !reason.isEmpty())
            report("Connection closed: " + reason.toStdString() + " (" + std::to_string(static_cast<int>(code)) + ")");
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // max keeps the counter from going back. If attempt 1 is reported as ended while 2 is
            // being opened, the counter stays at 1 and the connect waiting for 2 sleeps on.
            m_attemptsEnded = std::max(m_attemptsEnded, attempt);
            m_wake.notify_all();
        }
        if (m_callbacks.disconnected)
            m_callbacks.disconnected();
    });
}

void WebSocketClient::onStateChanged(QAbstractSocket::SocketState state) {
    // Readers of m_state need no lock; it is taken here for the threads that wait on m_wake.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.store(static_cast<int>(state));
    m_wake.notify_all();
}

void WebSocketClient::onError(QAbstractSocket::SocketError socketError) {
    report(m_socketOnThread->errorString().toStdString() + " error(" + std::to_string(static_cast<int>(socketError)) +
           ")");
}

// The errors are only reported, never ignored, so Qt lets the handshake fail. Two errors A and B
// give "SSL Errors : A : B".
void WebSocketClient::onSslErrors(const QList<QSslError>& errors) {
    std::string message = "SSL Errors";
    for (const QSslError& error : errors)
        message += " : " + error.errorString().toStdString();
    report(message);
}

void WebSocketClient::onTextMessageReceived(const QString& msg) {
    if (m_callbacks.textReceived)
        m_callbacks.textReceived(msg.toStdString());
    else
        report("Received text message; no callback defined");
}
