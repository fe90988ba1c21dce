#pragma once

#include "DeviceManager/Kelvra/Export.h"
#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "DeviceManager/Kelvra/device/IDeviceCommunicator.h"
#include <QEvent>
#include <QString>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Halvane::KelvraDevice::Communication {

/// How a frame goes out: its protocol version and whether it carries a CRC.
struct FrameSettings {
    LibKelvra::CPqzMessage::EVERSION version = LibKelvra::CPqzMessage::VERSION_2;
    bool useCrc = false;
};

/// The family's client run on a thread of its own, which alone creates, uses and deletes the
/// TCP socket. Connecting, disconnecting and each exchange cross over to it, and the caller
/// sleeps until the work has run there. The work is handed over under a mutex of the
/// communicator's own and waited for on a condition variable, which the thread checker sees (it
/// cannot see Qt's blocking queued calls, whose arguments it would take for races); a posted
/// event only wakes the thread. A request's `send` only notes the frame settings; its
/// `sendAndWait` then writes the frame and waits for the answer in one hand-over, so the
/// thread's event loop never sees the answer before its wait is registered. (A `send` that no
/// wait follows is written at the calling thread's next request.)
///
/// Thread rule: every operation may be called from any thread, the client's requests too
/// (answers are awaited on the communicator's thread, one at a time, in the order the callers
/// arrive); called on the communicator's own thread (a pushed update's handler) they run there
/// directly. `getPeerAddress` and `isConnected` read copies kept for the callers. Destruction
/// must not overlap another call.
class KELVRADEVICE_EXPORT KelvraCommunicator : public LibClientApi::CClientApi,
                                               public DeviceFramework2::Communication::IDeviceCommunicator {
    Q_OBJECT
    Q_INTERFACES(Halvane::DeviceFramework2::Communication::IDeviceCommunicator)
public:
    /// How long the answer to `request` is waited for, given the limit its operation asks for.
    using AnswerWait = std::function<int(const LibKelvra::CPqzMessage& request, int requestedMs)>;

    /// Starts the thread. `answerWait` (empty: the operations' own limits) is called on the
    /// requesting thread.
    explicit KelvraCommunicator(AnswerWait answerWait = AnswerWait());
    /// Disconnects on the thread, then stops and joins it.
    ~KelvraCommunicator() override;
    KelvraCommunicator(const KelvraCommunicator&) = delete;
    KelvraCommunicator& operator=(const KelvraCommunicator&) = delete;

    /// Replaces the socket (the old one is deleted first) and connects it; returns when the
    /// attempt has ended. The socket stays attached, in synchronous mode, whatever the outcome:
    /// requests on an unconnected socket end at once with code 1.
    void openConnection(const std::string& ipv4Address, std::uint16_t port, std::uint32_t timeoutInSeconds) override;
    /// Whether the latest connection attempt connected. A connection lost later is not noticed.
    bool isConnected() const { return m_connected.load(); }
    /// The connected socket's peer address ("127.0.0.7"); empty while not connected.
    QString getPeerAddress() const;

    /// Posts `data` as `fileName` to the projector's upload script at `url` (httpUploadData) on
    /// the communicator's thread, where the upload's objects live, reading `data` in place
    /// through a read-only buffer; returns when the upload has ended.
    LibKelvra::CResultCode uploadData(const QString& url, const QString& location, const QByteArray& data,
                                      const QString& fileName);

    void send(LibKelvra::CPqzMessage& message, LibKelvra::CPqzMessage::EVERSION version, bool useCrc) override;
    LibKelvra::CResultCode sendAndWait(LibKelvra::CPqzMessage& request, LibKelvra::CPqzMessage& answer,
                                       int timeoutMs) override;

protected:
    /// Runs the work handed over (a wake-up event), else what the client does.
    bool event(QEvent* event) override;

private:
    /// A send noted for the wait that follows it on the same thread.
    struct Staged {
        LibKelvra::CPqzMessage* message;  // the caller's, valid until its wait
        LibKelvra::CPqzMessage copy;      // written instead when no wait follows
        FrameSettings settings;
    };

    bool onOwnThread() const { return QThread::currentThread() == &m_thread; }
    /// Queues `work` for the thread and wakes it.
    void post(std::function<void()> work);
    /// Runs `work` on the thread and waits until it has run; on the thread itself, at once.
    void runOnThread(const std::function<void()>& work);
    static QEvent::Type wakeType();

    // The work on the thread.
    void handleNewConnection(const QString& ipv4Address, quint16 port, quint32 timeoutInSeconds);
    void handleTerminateConnection();
    void handleTxRequest(LibKelvra::CPqzMessage* pMsg, LibKelvra::CPqzMessage::EVERSION version, bool useCRC);
    void handleRxRequest(LibKelvra::CResultCode* returnCode, LibKelvra::CPqzMessage* pMsg,
                         LibKelvra::CPqzMessage* pOutResponse, quint32 nTimeoutMs, const FrameSettings* sendFirst);
    void setPeerAddress(const QString& address);
    /// Writes the copy of a send that no wait followed.
    void writeUnwaited(Staged& staged);

    QThread m_thread;
    std::unique_ptr<QTcpSocket> m_socket;  // created, used and deleted on m_thread only
    std::atomic<bool> m_connected{false};
    AnswerWait m_answerWait;  // set at construction, then only read
    mutable std::mutex m_peerMutex;
    QString m_peerAddress;  // guarded by m_peerMutex
    std::mutex m_stagedMutex;
    std::map<std::thread::id, Staged> m_staged;  // guarded by m_stagedMutex; one per calling thread
    std::mutex m_workMutex;
    std::deque<std::function<void()>> m_work;  // guarded by m_workMutex; run in order on m_thread
};

}  // namespace Halvane::KelvraDevice::Communication
