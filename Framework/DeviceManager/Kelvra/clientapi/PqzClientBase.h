#pragma once

#include "DeviceManager/Kelvra/clientapi/PqzParser.h"
#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QEventLoop;
class QIODevice;

namespace LibKelvra {

/// Carries PQZ messages over one attached IO device (the projector's TCP socket): stamps and
/// writes requests, cuts received octets into frames, hands each answer to the wait for its
/// sequence number, passes unsolicited update messages to `onProcessUpdateMessage` and reports
/// a projector that stops answering. A wait ends by its time-out whatever the projector sends
/// meanwhile: frames are dispatched in batches with a look at the wait between two.
///
/// Thread rule: the object and its device belong to one thread, and every call comes from it;
/// a request is `send` followed at once by `sendAndWaitForResponse` on that thread, since
/// received octets are processed only inside a wait (or by the event loop).
class CPqzClientBase : public QObject {
    Q_OBJECT
public:
    enum ETransportMode : std::uint8_t {
        EventMode = 0,        ///< waits run a nested event loop
        SynchronousMode = 1,  ///< waits poll the socket
    };

    /// Octets the parser keeps at most.
    static constexpr std::size_t kBufferCapacity = CPqzParser::kCapacity;

    explicit CPqzClientBase(QObject* parent = nullptr, std::uint8_t mode = EventMode);
    ~CPqzClientBase() override;

    virtual void setSynchronousMode(std::uint8_t mode);
    virtual std::uint8_t synchronousMode() const;
    /// Attaches `device` (not owned) or, with none, detaches; emits `ioDeviceChanged`.
    virtual void setIODevice(QIODevice* device);
    /// Stamps the next sequence number and the version octet and writes the frame. With no
    /// device nothing happens; a message with no frame (a parameter of 2^24 octets or more) is
    /// logged and not written.
    virtual void send(CPqzMessage& message, CPqzMessage::EVERSION version, bool useCrc);
    /// Called for each received update message (types 6 to 9) that no wait takes, with the
    /// transport lock released. The message goes away when the call returns.
    virtual void onProcessUpdateMessage(const CPqzMessage& message);
    /// Appends received octets to the parser (up to its capacity) and dispatches whole messages
    /// in batches of `kBatchMessages`. Before each batch it looks at the innermost wait: once
    /// that wait's answer has come or its time is up, the rest stays in the parser and follows
    /// from the event loop after the wait has ended (or from the next synchronous poll).
    virtual void processReceivedBytes(const QByteArray& octets);

    /// Messages dispatched between two looks at the wait.
    static constexpr int kBatchMessages = 64;

    /// Waits up to `timeoutMs` for the answer to `request`, sent just before with `send`, and
    /// copies it into `answer`. The result is the answer's code with the table's text, or 1
    /// "No response was received" (counted as a miss unless no device is attached). A wait that
    /// ends without its answer while a frame is still arriving skips that frame's sync and
    /// dispatches one batch of what follows: the answer behind a false sync comes out then.
    CResultCode sendAndWaitForResponse(const CPqzMessage& request, CPqzMessage& answer, int timeoutMs);

    QIODevice* ioDevice() const;
    /// Octets received but not yet cut into messages.
    std::size_t bufferedSize() const { return m_parser->bufferedSize(); }

Q_SIGNALS:
    void responseReceived();
    void ioDeviceChanged();
    void clientNonResponsive();

public Q_SLOTS:
    /// Reads what the device holds and processes it, unless the transport lock is busy.
    void processReceivedData();

protected:
    /// Consecutive requests without an answer; derived classes may read and reset it.
    std::int32_t m_noResponseCount = 0;

private:
    void writeFrame(const std::uint8_t* frame, std::size_t length);
    /// One poll of the synchronous mode; false when the socket is gone or no longer connected.
    bool pollDevice(int maxWaitMs);
    /// Dispatches up to `kBatchMessages` whole messages; false when the parser ran out of them.
    /// Called with m_lock held through `locker`, which it releases around the handlers.
    bool dispatchBatch(std::unique_lock<std::mutex>& locker);
    /// Whether the innermost wait has its answer or is out of time; one out of time is told to
    /// leave its event loop. Called with m_lock held.
    bool innermostWaitIsOver();

    /// A wait in progress on the transport's thread.
    struct SWait {
        std::uint8_t sequence;
        std::chrono::steady_clock::time_point deadline;
        QEventLoop* loop;  // the wait's own loop in event mode; none in synchronous mode
    };

    // Standard mutex rather than Qt's, so that the thread checker sees it. Guards the device
    // pointer, writes, the pending map and parsing; the parser's own lock is taken inside it.
    mutable std::mutex m_lock;
    QPointer<QIODevice> m_device;  // cleared by Qt when the device is destroyed while attached
    std::map<std::uint8_t, std::unique_ptr<CPqzMessage>> m_pending;  // null: still waited for
    std::vector<SWait> m_waits;   // guarded by m_lock; nested waits, the innermost last
    bool m_dispatchHeld = false;  // guarded by m_lock; messages were left in the parser for a wait
    std::unique_ptr<CPqzParser> m_parser;
    std::uint8_t m_mode = EventMode;
    std::uint8_t m_sequence = 0;
};

}  // namespace LibKelvra
