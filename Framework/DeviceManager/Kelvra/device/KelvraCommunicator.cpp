/*
 * Keeps all socket work on one private thread while callers on other threads block for the
 * outcome. A public call wraps its work in a function, queues it and posts a wake event; `event`
 * then takes one piece from the front of the queue and runs it there. `send` from another thread
 * writes nothing at first: it parks the message under the caller's thread id, and that thread's
 * next `send` or `sendAndWait` decides how it goes out. The connected flag and peer address are
 * set on the private thread and read by callers without crossing over.
 */
#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"

#include "Common/SanitizerHandoff.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QHostAddress>
#include <algorithm>
#include <climits>
#include <condition_variable>
#include <optional>

namespace Halvane::KelvraDevice::Communication {

using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;

namespace {

// What a wait answers when it never ran: no answer, not the default "success".
CResultCode noResponse() {
    const LibKelvra::CGlobalResultCode code(1, nullptr, false);
    return CResultCode(code.toInt(), code.message());
}

int milliseconds(quint32 value) {
    // Without the clamp a large value would turn negative in the cast: 4294967295 would become -1,
    // which `waitForConnected` takes as no time limit, and now becomes 2147483647.
    return static_cast<int>(std::min<quint32>(value, INT_MAX));
}

}  // namespace

KelvraCommunicator::KelvraCommunicator(AnswerWait answerWait)
    : CClientApi(nullptr), m_answerWait(std::move(answerWait)) {
    m_thread.setObjectName(QStringLiteral("KelvraCommunicator"));
    // Qt refuses to move an object that has a parent, hence the null parent given to the base.
    // Work posted before the thread's event loop runs stays queued until it does.
    moveToThread(&m_thread);
    m_thread.start(QThread::InheritPriority);
}

KelvraCommunicator::~KelvraCommunicator() {
    if (onOwnThread()) {
        // Not meant to happen: the thread cannot wait for itself. The socket goes at least.
        handleTerminateConnection();
        m_thread.quit();
        return;
    }
    // The last work disconnects, hands the object (and its children, with their timers and
    // network managers) to the deleting thread and ends the thread, once this thread has posted
    // it: so the wake-up's use of the thread's event dispatcher comes before the dispatcher goes.
    QThread* const deleting = QThread::currentThread();
    std::mutex mutex;
    std::condition_variable changed;
    bool posted = false;
    post([&] {
        handleTerminateConnection();
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return posted; });
        }
        // Qt lets an object be pushed only from the thread it currently lives in, so this call has
        // to be part of the work and cannot be made by the deleting thread.
        moveToThread(deleting);
        QThread::currentThread()->quit();
        Common::handOffRelease(this);
    });
    {
        std::lock_guard<std::mutex> lock(mutex);
        posted = true;
    }
    changed.notify_all();
    // The queued work refers to this function's locals and to members, so nothing may go out of
    // scope before the thread has ended.
    m_thread.wait();
    Common::handOffAcquire(this);
}

QEvent::Type KelvraCommunicator::wakeType() {
    // Registered once for the process, on first use, so all communicators share one event type.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void KelvraCommunicator::post(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(m_workMutex);
        // Queued before the event is posted, so a wake event finds work waiting. The event carries
        // no work itself: if two threads queue a then b but post in the opposite order, the first
        // event still runs a.
        m_work.push_back(std::move(work));
    }
    auto* wake = new QEvent(wakeType());
    Common::handOffRelease(this);  // the event is made here and freed on the thread
    QCoreApplication::postEvent(this, wake);
}

LibKelvra::CResultCode KelvraCommunicator::uploadData(const QString& url, const QString& location,
                                                      const QByteArray& data, const QString& fileName) {
    LibKelvra::CResultCode result;
    runOnThread([&] {
        QBuffer buffer;
        buffer.setData(data);  // shared, not copied
        buffer.open(QIODevice::ReadOnly);
        result = httpUploadData(url, location, &buffer, fileName);
    });
    return result;
}

// Blocks until the work has ended, which is why the callers here may capture their locals and
// arguments by reference. On the communicator's own thread, queueing would deadlock: the thread
// would wait for work that only it can run.
void KelvraCommunicator::runOnThread(const std::function<void()>& work) {
    if (onOwnThread()) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
    post([&] {
        work();
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        // Notified with the mutex still held, so the waiter cannot return and destroy the
        // condition variable on its stack during the call.
        ran.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    // The flag covers work that finished before this wait began, and spurious wake-ups.
    ran.wait(lock, [&] { return done; });
}

bool KelvraCommunicator::event(QEvent* event) {
    Common::handOffAcquire(this);  // before the event is read: it was made on the posting thread
    if (event->type() != wakeType())
        return CClientApi::event(event);
    std::function<void()> work;
    {
        std::lock_guard<std::mutex> lock(m_workMutex);
        if (m_work.empty())
            return true;
        // Taken out under the lock but run after its release, so other threads can queue more
        // while a long exchange is running.
        work = std::move(m_work.front());
        m_work.pop_front();
    }
    work();
    return true;
}

void KelvraCommunicator::openConnection(const std::string& ipv4Address, std::uint16_t port,
                                        std::uint32_t timeoutInSeconds) {
    const QString address = QString::fromStdString(ipv4Address);
    runOnThread([&] { handleNewConnection(address, port, timeoutInSeconds); });
}

QString KelvraCommunicator::getPeerAddress() const {
    std::lock_guard<std::mutex> lock(m_peerMutex);
    return m_peerAddress;
}

void KelvraCommunicator::setPeerAddress(const QString& address) {
    std::lock_guard<std::mutex> lock(m_peerMutex);
    m_peerAddress = address;
}

// Parks one message for each calling thread. With send(A), send(B), sendAndWait(B), A is written
// during the second call and B goes out together with its wait.
void KelvraCommunicator::send(CPqzMessage& message, CPqzMessage::EVERSION version, bool useCrc) {
    if (onOwnThread()) {
        CClientApi::send(message, version, useCrc);
        return;
    }
    std::optional<Staged> unwaited;
    {
        std::lock_guard<std::mutex> lock(m_stagedMutex);
        const auto [entry, added] =
            m_staged.try_emplace(std::this_thread::get_id(), Staged{&message, message, FrameSettings{version, useCrc}});
        if (!added) {
            // The older entry is only swapped out here; writing it blocks on the communicator's
            // thread, so that happens once `m_stagedMutex` is free for other callers.
            unwaited = std::move(entry->second);
            entry->second = Staged{&message, message, FrameSettings{version, useCrc}};
        }
    }
    if (unwaited)
        writeUnwaited(*unwaited);
}

void KelvraCommunicator::writeUnwaited(Staged& staged) {
    // The copy is written because the caller's own message may no longer exist by now.
    runOnThread([&] { handleTxRequest(&staged.copy, staged.settings.version, staged.settings.useCrc); });
}

CResultCode KelvraCommunicator::sendAndWait(CPqzMessage& request, CPqzMessage& answer, int timeoutMs) {
    // A negative limit must not reach the unsigned cast below: -1 would become 4294967295 and then
    // be clamped to 2147483647 ms, a wait of weeks instead of none.
    const int limit = std::max(m_answerWait ? m_answerWait(request, timeoutMs) : timeoutMs, 0);
    if (onOwnThread())
        return CClientApi::sendAndWait(request, answer, limit);
    std::optional<Staged> staged;
    {
        std::lock_guard<std::mutex> lock(m_stagedMutex);
        const auto entry = m_staged.find(std::this_thread::get_id());
        if (entry != m_staged.end()) {
            staged = std::move(entry->second);
            // Removed before anything is written, so a parked send goes out once.
            m_staged.erase(entry);
        }
    }
    // Address, not content, decides whether the parked send belongs to this request. If it does,
    // the caller's message is written as it is now, including changes made since `send`; if not,
    // the parked copy is written first, which keeps the order of sends. Null means that this
    // exchange adds no write of its own before the base class's `sendAndWait`.
    const FrameSettings* sendFirst = nullptr;
    if (staged && staged->message == &request)
        sendFirst = &staged->settings;
    else if (staged)
        writeUnwaited(*staged);
    CResultCode result = noResponse();
    runOnThread([&] { handleRxRequest(&result, &request, &answer, static_cast<quint32>(limit), sendFirst); });
    return result;
}

void KelvraCommunicator::handleNewConnection(const QString& ipv4Address, quint16 port, quint32 timeoutInSeconds) {
    // Cleared before the attempt, so that callers asking meanwhile do not see the previous
    // connection's state. The attempt blocks this thread, and work queued during it waits.
    m_connected = false;
    setPeerAddress(QString());
    // The client has to let go of the old socket before the next line deletes it.
    setIODevice(nullptr);
    m_socket.reset();
    m_socket = std::make_unique<QTcpSocket>();
    // A numeric address only: a name gives a null address, which never connects.
    m_socket->connectToHost(QHostAddress(ipv4Address), port, QIODevice::ReadWrite);
    if (m_socket->waitForConnected(milliseconds(timeoutInSeconds))) {
        m_connected = true;
        setPeerAddress(m_socket->peerAddress().toString());
    }
    setIODevice(m_socket.get());
    setSynchronousMode(SynchronousMode);
}

void KelvraCommunicator::handleTerminateConnection() {
    m_connected = false;
    setPeerAddress(QString());
    // Detached before deletion, as in `handleNewConnection`, so the client holds no pointer to a
    // deleted socket.
    setIODevice(nullptr);
    m_socket.reset();
}

void KelvraCommunicator::handleTxRequest(CPqzMessage* pMsg, CPqzMessage::EVERSION version, bool useCRC) {
    CClientApi::send(*pMsg, version, useCRC);
}

void KelvraCommunicator::handleRxRequest(CResultCode* returnCode, CPqzMessage* pMsg, CPqzMessage* pOutResponse,
                                         quint32 nTimeoutMs, const FrameSettings* sendFirst) {
    if (sendFirst)
        CClientApi::send(*pMsg, sendFirst->version, sendFirst->useCrc);
    *returnCode = CClientApi::sendAndWait(*pMsg, *pOutResponse, milliseconds(nTimeoutMs));
}

}  // namespace Halvane::KelvraDevice::Communication
