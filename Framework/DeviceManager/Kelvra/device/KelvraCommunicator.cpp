#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"

#include "Common/SanitizerHandoff.h"
#include <QHostAddress>
#include <algorithm>
#include <climits>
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

}  // namespace

// Qt's blocking hand-over is invisible to ThreadSanitizer: each one is marked (a release before
// it and at the end of the slot, an acquire at the start of the slot and after it).

KelvraCommunicator::KelvraCommunicator(AnswerWait answerWait)
    : CClientApi(nullptr), m_answerWait(std::move(answerWait)) {
    m_thread.setObjectName(QStringLiteral("KelvraCommunicator"));
    moveToThread(&m_thread);
    connect(this, &KelvraCommunicator::newConnectionRequest, this, &KelvraCommunicator::handleNewConnection,
            Qt::BlockingQueuedConnection);
    connect(this, &KelvraCommunicator::terminateConnectionRequest, this, &KelvraCommunicator::handleTerminateConnection,
            Qt::BlockingQueuedConnection);
    connect(this, &KelvraCommunicator::newTxRequest, this, &KelvraCommunicator::handleTxRequest,
            Qt::BlockingQueuedConnection);
    connect(this, &KelvraCommunicator::newRxRequest, this, &KelvraCommunicator::handleRxRequest,
            Qt::BlockingQueuedConnection);
    Common::handOffRelease(this);
    m_thread.start(QThread::InheritPriority);
}

KelvraCommunicator::~KelvraCommunicator() {
    QThread* const caller = QThread::currentThread();
    if (onOwnThread()) {
        handleTerminateConnection();
    } else {
        Common::handOffRelease(this);
        Q_EMIT terminateConnectionRequest();
        // The object and its children end on the deleting thread, so that their timers and
        // network managers are not torn down from a thread they do not belong to.
        QMetaObject::invokeMethod(
            this,
            [this, caller] {
                Common::handOffAcquire(this);
                moveToThread(caller);
                Common::handOffRelease(this);
            },
            Qt::BlockingQueuedConnection);
        Common::handOffAcquire(this);
    }
    m_thread.quit();
    m_thread.wait();
    Common::handOffAcquire(this);
}

void KelvraCommunicator::openConnection(const std::string& ipv4Address, std::uint16_t port,
                                        std::uint32_t timeoutInSeconds) {
    const QString address = QString::fromStdString(ipv4Address);
    if (onOwnThread()) {
        handleNewConnection(address, port, timeoutInSeconds);
        return;
    }
    Common::handOffRelease(this);
    Q_EMIT newConnectionRequest(address, port, timeoutInSeconds);
    Common::handOffAcquire(this);
}

QString KelvraCommunicator::getPeerAddress() const {
    std::lock_guard<std::mutex> lock(m_peerMutex);
    return m_peerAddress;
}

void KelvraCommunicator::setPeerAddress(const QString& address) {
    std::lock_guard<std::mutex> lock(m_peerMutex);
    m_peerAddress = address;
}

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
            unwaited = std::move(entry->second);
            entry->second = Staged{&message, message, FrameSettings{version, useCrc}};
        }
    }
    if (unwaited)
        writeUnwaited(*unwaited);
}

void KelvraCommunicator::writeUnwaited(Staged& staged) {
    Common::handOffRelease(&staged.copy);
    Q_EMIT newTxRequest(&staged.copy, staged.settings.version, staged.settings.useCrc);
    Common::handOffAcquire(&staged.copy);
}

CResultCode KelvraCommunicator::sendAndWait(CPqzMessage& request, CPqzMessage& answer, int timeoutMs) {
    const int limit = std::max(m_answerWait ? m_answerWait(request, timeoutMs) : timeoutMs, 0);
    if (onOwnThread())
        return CClientApi::sendAndWait(request, answer, limit);
    std::optional<Staged> staged;
    {
        std::lock_guard<std::mutex> lock(m_stagedMutex);
        const auto entry = m_staged.find(std::this_thread::get_id());
        if (entry != m_staged.end()) {
            staged = std::move(entry->second);
            m_staged.erase(entry);
        }
    }
    const FrameSettings* sendFirst = nullptr;
    if (staged && staged->message == &request)
        sendFirst = &staged->settings;
    else if (staged)
        writeUnwaited(*staged);
    CResultCode result = noResponse();
    Common::handOffRelease(&result);
    Q_EMIT newRxRequest(&result, &request, &answer, static_cast<quint32>(limit), sendFirst);
    Common::handOffAcquire(&result);
    return result;
}

void KelvraCommunicator::handleNewConnection(QString ipv4Address, quint16 port, quint32 timeoutInSeconds) {
    Common::handOffAcquire(this);
    m_connected = false;
    setPeerAddress(QString());
    setIODevice(nullptr);
    m_socket.reset();
    m_socket = std::make_unique<QTcpSocket>();
    // A numeric address only: a name gives a null address, which never connects.
    m_socket->connectToHost(QHostAddress(ipv4Address), port, QIODevice::ReadWrite);
    const int waitMs = static_cast<int>(std::min<quint32>(timeoutInSeconds, INT_MAX));
    if (m_socket->waitForConnected(waitMs)) {
        m_connected = true;
        setPeerAddress(m_socket->peerAddress().toString());
    }
    setIODevice(m_socket.get());
    setSynchronousMode(SynchronousMode);
    Common::handOffRelease(this);
}

void KelvraCommunicator::handleTerminateConnection() {
    Common::handOffAcquire(this);
    m_connected = false;
    setPeerAddress(QString());
    setIODevice(nullptr);
    m_socket.reset();
    Common::handOffRelease(this);
}

void KelvraCommunicator::handleTxRequest(CPqzMessage* pMsg, CPqzMessage::EVERSION version, bool useCRC) {
    Common::handOffAcquire(pMsg);
    CClientApi::send(*pMsg, version, useCRC);
    Common::handOffRelease(pMsg);
}

void KelvraCommunicator::handleRxRequest(CResultCode* returnCode, CPqzMessage* pMsg, CPqzMessage* pOutResponse,
                                         quint32 nTimeoutMs, const FrameSettings* sendFirst) {
    Common::handOffAcquire(returnCode);
    if (sendFirst)
        CClientApi::send(*pMsg, sendFirst->version, sendFirst->useCrc);
    *returnCode =
        CClientApi::sendAndWait(*pMsg, *pOutResponse, static_cast<int>(std::min<quint32>(nTimeoutMs, INT_MAX)));
    Common::handOffRelease(returnCode);
}

}  // namespace Halvane::KelvraDevice::Communication
