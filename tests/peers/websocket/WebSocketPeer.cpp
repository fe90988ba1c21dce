#include "WebSocketPeer.h"

#include <QHostAddress>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace PlyraTest {

class WebSocketPeer::Worker {
public:
    Worker(const Tls* tls, Responder responder) : m_responder(std::move(responder)) {
        m_thread.setObjectName(QStringLiteral("WebSocketPeer"));
        m_context = new QObject();
        m_context->moveToThread(&m_thread);
        m_thread.start();
        bool listening = false;
        QMetaObject::invokeMethod(
            m_context,
            [&] {
                m_server = new QWebSocketServer(QStringLiteral("PlyraTestPeer"),
                                                tls ? QWebSocketServer::SecureMode : QWebSocketServer::NonSecureMode,
                                                m_context);
                if (tls) {
                    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
                    configuration.setLocalCertificate(QSslCertificate(tls->certificatePem, QSsl::Pem));
                    configuration.setPrivateKey(QSslKey(tls->keyPem, QSsl::Ec, QSsl::Pem));
                    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
                    m_server->setSslConfiguration(configuration);
                }
                QObject::connect(m_server, &QWebSocketServer::newConnection, m_context, [this] { accept(); });
                listening = m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
            },
            Qt::BlockingQueuedConnection);
        if (!listening) {
            stop();
            throw std::runtime_error("WebSocketPeer: cannot listen on 127.0.0.1");
        }
        m_secure = tls != nullptr;
    }

    ~Worker() { stop(); }

    void stop() {
        if (!m_thread.isRunning())
            return;
        QMetaObject::invokeMethod(
            m_context,
            [this] {
                for (QWebSocket* socket : m_sockets)
                    socket->abort();
                delete m_context;  // the server and the sockets are its children
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    void accept() {
        while (QWebSocket* socket = m_server->nextPendingConnection()) {
            socket->setParent(m_context);
            m_sockets.append(socket);
            QObject::connect(socket, &QWebSocket::textMessageReceived, m_context, [this, socket](const QString& text) {
                const std::string received = text.toStdString();
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_texts.push_back(received);
                }
                m_changed.notify_all();
                if (m_responder)
                    for (const std::string& answer : m_responder(received))
                        socket->sendTextMessage(QString::fromStdString(answer));
            });
            QObject::connect(socket, &QWebSocket::disconnected, m_context, [this, socket] {
                m_sockets.removeAll(socket);
                socket->deleteLater();
            });
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_connections;
            }
            m_changed.notify_all();
        }
    }

    template <typename Work>
    void onThread(Work work) {
        QMetaObject::invokeMethod(m_context, std::move(work), Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject* m_context = nullptr;  // lives on m_thread; owns the server and the sockets
    QWebSocketServer* m_server = nullptr;
    QList<QWebSocket*> m_sockets;  // peer thread only
    Responder m_responder;
    int m_port = 0;
    bool m_secure = false;
    mutable std::mutex m_mutex;  // guards the counters and texts below
    std::condition_variable m_changed;
    int m_connections = 0;
    std::vector<std::string> m_texts;
};

WebSocketPeer::WebSocketPeer(const Tls* tls, Responder responder)
    : m_worker(std::make_unique<Worker>(tls, std::move(responder))) {}

WebSocketPeer::~WebSocketPeer() = default;

int WebSocketPeer::port() const {
    return m_worker->m_port;
}

std::string WebSocketPeer::url(const std::string& host) const {
    return std::string(m_worker->m_secure ? "wss://" : "ws://") + host + ":" + std::to_string(port());
}

void WebSocketPeer::sendToAll(const std::string& text) {
    Worker* worker = m_worker.get();
    worker->onThread([worker, text] {
        for (QWebSocket* socket : worker->m_sockets)
            socket->sendTextMessage(QString::fromStdString(text));
    });
}

void WebSocketPeer::dropAll() {
    Worker* worker = m_worker.get();
    worker->onThread([worker] {
        const QList<QWebSocket*> sockets = worker->m_sockets;
        for (QWebSocket* socket : sockets)
            socket->abort();
    });
}

int WebSocketPeer::connections() const {
    std::lock_guard<std::mutex> lock(m_worker->m_mutex);
    return m_worker->m_connections;
}

bool WebSocketPeer::waitForConnections(int count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_worker->m_mutex);
    return m_worker->m_changed.wait_for(lock, timeout, [&] { return m_worker->m_connections >= count; });
}

std::vector<std::string> WebSocketPeer::waitForTexts(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_worker->m_mutex);
    m_worker->m_changed.wait_for(lock, timeout, [&] { return m_worker->m_texts.size() >= count; });
    return m_worker->m_texts;
}

}  // namespace PlyraTest
