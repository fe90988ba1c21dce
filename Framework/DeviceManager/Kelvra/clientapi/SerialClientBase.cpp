/*
 * Feeds the bytes of an IO device to the parser and hands finished messages to readers through a
 * queue. Each readyRead() drains the device, and the bytes enter the parser before the queue lock
 * is tried, so a busy queue leaves them there instead of blocking. Readers call `takeMessage`,
 * which gives null on an empty queue.
 */
#include "SerialClientBase.h"

#include <QIODevice>
#include <QMetaObject>

namespace LibKelvra {

CSerialClientBase::CSerialClientBase(QIODevice* device, std::uint32_t capacity, QObject* parent)
    : QObject(parent), m_device(device), m_parser(capacity) {
    if (device)
        connect(device, &QIODevice::readyRead, this, &CSerialClientBase::receive);
}

CSerialClientBase::~CSerialClientBase() = default;

void CSerialClientBase::receive() {
    if (m_device)
        receiveBytes(m_device->readAll());
}

void CSerialClientBase::receiveBytes(const QByteArray& bytes) {
    m_parser.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::unique_lock<std::mutex> locker(m_queueLock, std::try_to_lock);
    if (!locker.owns_lock())
        return;
    while (std::unique_ptr<CSerialMessage> message = m_parser.nextMessage())
        m_queue.push_back(std::shared_ptr<CSerialMessage>(std::move(message)));
    // Tests the whole queue, so messages left over from earlier calls post a quit as well.
    if (!m_queue.empty())
        QMetaObject::invokeMethod(&m_waitLoop, "quit", Qt::QueuedConnection);  // safe from any thread
}

std::shared_ptr<CSerialMessage> CSerialClientBase::takeMessage() {
    std::lock_guard<std::mutex> locker(m_queueLock);
    if (m_queue.empty())
        return nullptr;
    std::shared_ptr<CSerialMessage> message = std::move(m_queue.front());
    m_queue.pop_front();
    return message;
}

std::size_t CSerialClientBase::queuedCount() const {
    std::lock_guard<std::mutex> locker(m_queueLock);
    return m_queue.size();
}

}  // namespace LibKelvra
