#pragma once

#include "DeviceManager/Kelvra/clientapi/SerialParser.h"

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <deque>
#include <memory>
#include <mutex>

class QIODevice;

namespace LibKelvra {

/// Receives the serial protocol from an IO device and queues its messages.
///
/// Thread rule: `receive` runs on the thread that invokes it (one at a time); messages are taken
/// out of the queue on any thread under the queue lock, which `receive` only tries, so that it
/// never waits for a reader (the messages then stay in the parser until the next call).
class CSerialClientBase : public QObject {
    Q_OBJECT
public:
    /// Reads `device` (not owned; may be none) on each readyRead().
    explicit CSerialClientBase(QIODevice* device = nullptr, std::uint32_t capacity = 65536, QObject* parent = nullptr);
    ~CSerialClientBase() override;

    /// Takes `bytes` into the parser and moves every complete message into the queue.
    void receiveBytes(const QByteArray& bytes);
    /// The oldest queued message, or none; from any thread.
    std::shared_ptr<CSerialMessage> takeMessage();
    std::size_t queuedCount() const;
    CSerialParser& parser() { return m_parser; }
    /// Quit when messages were queued; run by a reader on the object's thread to wait for them.
    QEventLoop& waitLoop() { return m_waitLoop; }

private Q_SLOTS:
    void receive();

private:
    QPointer<QIODevice> m_device;
    CSerialParser m_parser;
    std::deque<std::shared_ptr<CSerialMessage>> m_queue;  // guarded by m_queueLock
    mutable std::mutex m_queueLock;
    QEventLoop m_waitLoop;
};

}  // namespace LibKelvra

namespace LibClientApi {

/// The client API's class of the serial protocol.
class CSerialClientApi : public LibKelvra::CSerialClientBase {
    Q_OBJECT
public:
    using LibKelvra::CSerialClientBase::CSerialClientBase;
};

}  // namespace LibClientApi
