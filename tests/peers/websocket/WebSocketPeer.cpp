/*
 * Runs a WebSocket server on a thread of its own and lets other threads drive it with blocking
 * calls. Worker holds the thread, the server and the sockets; the Qt objects are touched through
 * PeerTasks, which queues a function, wakes the peer's thread and waits until it has run. Incoming
 * connections and messages update counters and lists under Worker's mutex, and the waitFor methods
 * sleep on its condition variable until enough has arrived. A responder runs on the peer's thread,
 * so it must not call sendToAll() or dropAll(): they would wait for the very thread they block.
 */
#include "WebSocketPeer.h"

#include "Common/SanitizerHandoff.h"

#include <QHostAddress>
#include <QCoreApplication>
#include <QEvent>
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
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>

namespace PlyraTest {

namespace {

/// Runs work on the thread it lives in; the work is handed over under a mutex of our own, so
/// that ThreadSanitizer sees the hand-over (Qt's own is invisible to it).
class PeerTasks : public QObject {
public:
    /// Queues `work` and waits until it has run (never from the object's own thread).
    void run(std::function<void()> work) {
        bool done = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Capturing locals by reference works because run() does not return before done is
            // set, and the task sets it only after the work has ended.
            m_tasks.push_back([&, work = std::move(work)] {
                work();
                std::lock_guard<std::mutex> doneLock(m_mutex);
                done = true;
                // Notified with the mutex held, so the waiting thread can leave run() only once
                // this block lets go of it.
                m_ran.notify_all();
            });
        }
        // The event is made before the release, so that its construction is covered by the
        // matching acquire at the top of event().
        auto* wake = new QEvent(QEvent::User);
        Common::handOffRelease(this);
        QCoreApplication::postEvent(this, wake);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ran.wait(lock, [&] { return done; });
    }

    /// Ends `thread` (the one this object lives in) once this thread's last wake-up is posted.
    void finish(QThread& thread) {
        std::mutex mutex;
        std::condition_variable changed;
        bool posted = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_tasks.push_back([&] {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    // Holds the peer's thread here until the poster is back from postEvent;
                    // otherwise the loop could quit while that call is still at work. The locals
                    // captured by reference last until thread.wait() returns.
                    changed.wait(lock, [&] { return posted; });
                }
                QThread::currentThread()->quit();
                Common::handOffRelease(this);
            });
        }
        auto* wake = new QEvent(QEvent::User);
        Common::handOffRelease(this);
        QCoreApplication::postEvent(this, wake);
        {
            std::lock_guard<std::mutex> lock(mutex);
            posted = true;
        }
        changed.notify_all();
        thread.wait();
        Common::handOffAcquire(this);
    }

protected:
    bool event(QEvent* event) override {
        Common::handOffAcquire(this);  // the event was made on the posting thread
        // Other events, such as queued slot calls, keep their normal QObject handling.
        if (event->type() != QEvent::User)
            return QObject::event(event);
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_tasks.empty())
                return true;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Run without the mutex, because the task made by run() locks it to set done, and
        // std::mutex cannot be locked twice by one thread.
        task();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ran;
    std::deque<std::function<void()>> m_tasks;
};

}  // namespace

class WebSocketPeer::Worker {
public:
    Worker(const Tls* tls, Responder responder) : m_responder(std::move(responder)) {
        m_thread.setObjectName(QStringLiteral("WebSocketPeer"));
        m_context = new PeerTasks();
        // An object with a parent cannot be moved to another thread, so this one has none and
        // stop() deletes it.
        m_context->moveToThread(&m_thread);
        std::promise<void> running;
        // The direct connection runs the lambda on the new thread. It refers to a local promise,
        // so the connection is cut once it has fired.
        const QMetaObject::Connection started = QObject::connect(
            &m_thread, &QThread::started, &m_thread, [&running] { running.set_value(); }, Qt::DirectConnection);
        m_thread.start();
        running.get_future().wait();
        QObject::disconnect(started);
        bool listening = false;
        // The server is created on the peer's thread because a QObject must live in the same
        // thread as its parent. The wait inside onThread() also makes m_port and listening
        // readable here without a lock. The tls pointer is not kept after construction.
        onThread([&] {
            m_server =
                new QWebSocketServer(QStringLiteral("PlyraTestPeer"),
                                     tls ? QWebSocketServer::SecureMode : QWebSocketServer::NonSecureMode, m_context);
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
        });
        if (!listening) {
            // A constructor that throws gets no destructor call, so the running thread has to be
            // ended here before m_thread is destroyed.
            stop();
            throw std::runtime_error("WebSocketPeer: cannot listen on 127.0.0.1");
        }
        m_secure = tls != nullptr;
    }

    ~Worker() { stop(); }

    void stop() {
        // Makes a second call harmless: after the first, the thread has ended and m_context is
        // deleted.
        if (!m_thread.isRunning())
            return;
        onThread([this] {
            for (QWebSocket* socket : m_sockets)
                socket->abort();
            m_sockets.clear();
            qDeleteAll(m_context->children());  // the server and the sockets
        });
        m_context->finish(m_thread);
        // Allowed from this thread only because finish() has waited for the peer's thread to end.
        delete m_context;
    }

    void accept() {
        // One signal may stand for several waiting connections, so the loop takes them until none
        // is left.
        while (QWebSocket* socket = m_server->nextPendingConnection()) {
            socket->setParent(m_context);
            m_sockets.append(socket);
            QObject::connect(socket, &QWebSocket::textMessageReceived, m_context,
                             [this, socket](const QString& text) { received(socket, text.toStdString(), false); });
            QObject::connect(
                socket, &QWebSocket::binaryMessageReceived, m_context, [this, socket](const QByteArray& bytes) {
                    received(socket, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), true);
                });
            QObject::connect(socket, &QWebSocket::disconnected, m_context, [this, socket] {
                m_sockets.removeAll(socket);
                // The handler runs inside the socket's own signal, so deletion is left to the
                // event loop.
                socket->deleteLater();
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_closed;
                }
                m_changed.notify_all();
            });
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Counted last, so a test woken by waitForConnections() finds the socket listed
                // and its handlers connected.
                ++m_connections;
            }
            m_changed.notify_all();
        }
    }

    /// Records one message (a text, or the bytes of a binary message) and answers it.
    void received(QWebSocket* socket, const std::string& message, bool binary) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded before the answer is sent: a client that has its answer can rely on its
            // message being in the list. Both lists grow under one lock, which keeps their indexes
            // matched.
            m_texts.push_back(message);
            m_binary.push_back(binary);
        }
        m_changed.notify_all();
        // Called without the mutex, so the responder may take its time or read the counters.
        // Answers go out as text messages, even to a binary one.
        if (m_responder)
            for (const std::string& answer : m_responder(message))
                socket->sendTextMessage(QString::fromStdString(answer));
    }

    /// Runs `work` on the peer's thread and waits for it.
    template <typename Work>
    void onThread(Work work) {
        m_context->run(std::function<void()>(std::move(work)));
    }

    QThread m_thread;
    PeerTasks* m_context = nullptr;  // lives on m_thread; owns the server and the sockets
    QWebSocketServer* m_server = nullptr;
    QList<QWebSocket*> m_sockets;  // peer thread only
    Responder m_responder;
    int m_port = 0;
    bool m_secure = false;
    mutable std::mutex m_mutex;  // guards the counters and texts below
    std::condition_variable m_changed;
    int m_connections = 0;
    int m_closed = 0;  // of the accepted connections
    std::vector<std::string> m_texts;
    std::vector<bool> m_binary;  // per entry of m_texts: whether it came as a binary message
};

WebSocketPeer::WebSocketPeer(const Tls* tls, Responder responder)
    : m_worker(std::make_unique<Worker>(tls, std::move(responder))) {}

// Defined here, where Worker is complete, as unique_ptr needs that to delete it.
WebSocketPeer::~WebSocketPeer() = default;

int WebSocketPeer::port() const {
    return m_worker->m_port;
}

std::string WebSocketPeer::url(const std::string& host) const {
    return std::string(m_worker->m_secure ? "wss://" : "ws://") + host + ":" + std::to_string(port());
}

// Returns once the text is handed to the sockets, which does not mean that clients have received
// it.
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
        // Aborting can run the disconnected handler, which removes the socket from m_sockets, so
        // the loop walks a copy.
        const QList<QWebSocket*> sockets = worker->m_sockets;
        for (QWebSocket* socket : sockets)
            socket->abort();
    });
}

int WebSocketPeer::connections() const {
    std::lock_guard<std::mutex> lock(m_worker->m_mutex);
    return m_worker->m_connections;
}

// The count is a running total: after three connections and one close it is still 3. Returns false
// if the timeout passes first.
bool WebSocketPeer::waitForConnections(int count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_worker->m_mutex);
    return m_worker->m_changed.wait_for(lock, timeout, [&] { return m_worker->m_connections >= count; });
}

bool WebSocketPeer::waitForClosedConnections(int count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_worker->m_mutex);
    return m_worker->m_changed.wait_for(lock, timeout, [&] { return m_worker->m_closed >= count; });
}

// The result may hold fewer texts than asked for after a timeout, or more if others had already
// arrived.
std::vector<std::string> WebSocketPeer::waitForTexts(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_worker->m_mutex);
    m_worker->m_changed.wait_for(lock, timeout, [&] { return m_worker->m_texts.size() >= count; });
    return m_worker->m_texts;
}

std::vector<bool> WebSocketPeer::binaryFlags() const {
    std::lock_guard<std::mutex> lock(m_worker->m_mutex);
    return m_worker->m_binary;
}

}  // namespace PlyraTest
