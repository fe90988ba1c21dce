#include "PqzClientBase.h"

#include "LogManager.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QTimer>
#include <algorithm>
#include <iterator>

namespace LibKelvra {

namespace {

constexpr int kPollStepMs = 250;
constexpr int kWriteWaitMs = 100;
// A write that takes nothing without reporting an error is retried this often.
constexpr int kIdleWriteRetries = 3;

CResultCode noResponse() {
    const CGlobalResultCode code(1, nullptr, false);
    return CResultCode(code.toInt(), code.message());
}

}  // namespace

CPqzClientBase::CPqzClientBase(QObject* parent, std::uint8_t mode)
    : QObject(parent), m_parser(std::make_unique<CPqzParser>()), m_mode(mode) {}

CPqzClientBase::~CPqzClientBase() = default;

void CPqzClientBase::setSynchronousMode(std::uint8_t mode) {
    m_mode = mode;
}

std::uint8_t CPqzClientBase::synchronousMode() const {
    return m_mode;
}

QIODevice* CPqzClientBase::ioDevice() const {
    std::lock_guard<std::mutex> locker(m_lock);
    return m_device.data();
}

void CPqzClientBase::setIODevice(QIODevice* device) {
    std::lock_guard<std::mutex> locker(m_lock);
    if (m_device)
        disconnect(m_device.data(), &QIODevice::readyRead, this, &CPqzClientBase::processReceivedData);
    m_device = device;
    if (device)
        connect(device, &QIODevice::readyRead, this, &CPqzClientBase::processReceivedData, Qt::QueuedConnection);
    Q_EMIT ioDeviceChanged();
}

void CPqzClientBase::send(CPqzMessage& message, CPqzMessage::EVERSION version, bool useCrc) {
    if (!ioDevice())
        return;
    // Numbers run 1..255 and then 1 again; 0 is never sent.
    if (m_sequence == 0) {
        message.setSequenceNumber(1);
        m_sequence = 2;
    } else {
        message.setSequenceNumber(m_sequence);
        m_sequence = static_cast<std::uint8_t>(m_sequence + 1);
    }
    message.setVersionOctet(static_cast<std::uint8_t>(version));
    std::size_t length = 0;
    const std::unique_ptr<std::uint8_t[]> frame = message.encode(version, useCrc, length);
    if (!frame) {
        CLogManager::instance().log("PqzClientBase.cpp", "LibKelvra::CPqzClientBase::send", __LINE__, 0, 0,
                                    CLogManager::Error,
                                    "Message of OID %u not sent: a parameter or the parameter block holds 2^24 "
                                    "octets or more.",
                                    static_cast<unsigned>(message.oid()));
        return;
    }
    writeFrame(frame.get(), length);
}

void CPqzClientBase::writeFrame(const std::uint8_t* frame, std::size_t length) {
    std::lock_guard<std::mutex> locker(m_lock);
    if (!m_device)
        return;
    const char* data = reinterpret_cast<const char*>(frame);
    std::size_t written = 0;
    int idle = 0;
    while (written < length) {
        const qint64 n = m_device->write(data + written, static_cast<qint64>(length - written));
        if (n < 0)
            break;  // the request then times out
        if (n == 0 && ++idle > kIdleWriteRetries)
            break;
        written += static_cast<std::size_t>(n);
    }
    if (m_mode == SynchronousMode)
        m_device->waitForBytesWritten(kWriteWaitMs);
}

void CPqzClientBase::onProcessUpdateMessage(const CPqzMessage&) {}

void CPqzClientBase::processReceivedData() {
    QByteArray octets;
    bool held = false;
    {
        std::unique_lock<std::mutex> locker(m_lock, std::try_to_lock);
        if (!locker.owns_lock() || !m_device)
            return;  // the octets stay in the device for the next readyRead() or poll
        octets = m_device->readAll();
        held = m_dispatchHeld;
    }
    if (!octets.isEmpty() || held)
        processReceivedBytes(octets);
}

bool CPqzClientBase::innermostWaitIsOver() {
    if (m_waits.empty())
        return false;
    const SWait& wait = m_waits.back();
    const auto entry = m_pending.find(wait.sequence);
    if (entry != m_pending.end() && entry->second)
        return true;  // its loop was told when the answer was stored
    if (std::chrono::steady_clock::now() < wait.deadline)
        return false;
    if (wait.loop)
        wait.loop->quit();  // its timer may still be queued behind the octets
    return true;
}

bool CPqzClientBase::dispatchBatch(std::unique_lock<std::mutex>& locker) {
    for (int i = 0; i < kBatchMessages; ++i) {
        std::unique_ptr<CPqzMessage> message = m_parser->nextMessage();
        if (!message)
            return false;
        const auto pending = m_pending.find(message->sequenceNumber());
        if (pending != m_pending.end()) {
            pending->second = std::move(message);
            locker.unlock();
            Q_EMIT responseReceived();
            locker.lock();
            continue;
        }
        const std::uint8_t type = message->messageType();
        if (type >= 6 && type <= 9) {
            locker.unlock();
            onProcessUpdateMessage(*message);
            locker.lock();
        }
    }
    return true;
}

void CPqzClientBase::processReceivedBytes(const QByteArray& octets) {
    std::unique_lock<std::mutex> locker(m_lock);
    m_parser->append(reinterpret_cast<const std::uint8_t*>(octets.constData()),
                     static_cast<std::size_t>(octets.size()));
    m_dispatchHeld = false;
    for (;;) {
        if (innermostWaitIsOver()) {
            m_dispatchHeld = true;
            return;
        }
        if (!dispatchBatch(locker))
            return;
    }
}

bool CPqzClientBase::pollDevice(int maxWaitMs) {
    std::unique_lock<std::mutex> locker(m_lock);
    if (!m_device)
        return false;
    const auto* socket = qobject_cast<QAbstractSocket*>(m_device.data());
    if (socket && socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // Messages left in the parser go before any wait for more octets.
    const bool held = m_dispatchHeld;
    const bool came = m_device->bytesAvailable() > 0 || (!held && m_device->waitForReadyRead(maxWaitMs));
    if (!came && !held && m_parser->bufferedSize() == 0)
        return true;
    locker.unlock();
    QByteArray octets;
    if (locker.try_lock()) {
        if (m_device)
            octets = m_device->readAll();
        locker.unlock();
    }
    if (!octets.isEmpty() || held)
        processReceivedBytes(octets);
    return true;
}

CResultCode CPqzClientBase::sendAndWaitForResponse(const CPqzMessage& request, CPqzMessage& answer, int timeoutMs) {
    const std::uint8_t sequence = request.sequenceNumber();
    const bool eventMode = m_mode == EventMode;
    timeoutMs = std::max(timeoutMs, 0);
    QEventLoop loop;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (!m_device)
            return noResponse();
        m_pending[sequence].reset();
        m_waits.push_back({sequence, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs),
                           eventMode ? &loop : nullptr});
    }
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    if (eventMode) {
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &CPqzClientBase::responseReceived, &loop, &QEventLoop::quit);
        connect(this, &CPqzClientBase::ioDeviceChanged, &loop, &QEventLoop::quit);
    }
    timer.start(timeoutMs);
    QElapsedTimer clock;
    clock.start();

    std::unique_ptr<CPqzMessage> received;
    while (ioDevice() && timer.isActive() && timer.remainingTime() > 0 && !QCoreApplication::closingDown()) {
        if (eventMode) {
            if (loop.exec() != 0)
                break;
        } else if (!pollDevice(std::min(kPollStepMs, std::max(timer.remainingTime(), 0)))) {
            // The poll never waits past the time-out: a step of 250 ms would overrun short ones.
            break;
        }
        {
            std::lock_guard<std::mutex> locker(m_lock);
            std::unique_ptr<CPqzMessage>& entry = m_pending[sequence];
            if (entry)
                received = std::move(entry);
        }
        if (received)
            break;
        // A coarse timer may fire early: wait on for the time still missing.
        if (clock.elapsed() < timeoutMs && timer.remainingTime() <= 0)
            timer.start(static_cast<int>(timeoutMs - clock.elapsed()));
    }
    timer.stop();
    bool held = false;
    {
        std::unique_lock<std::mutex> locker(m_lock);
        // A wait that ends on a frame still arriving may be held up by a false sync whose frame
        // announces more octets than ever come: its sync is skipped, and one batch of what
        // follows it is dispatched, the answer perhaps among it.
        if (!received && m_parser->skipIncompleteFrame()) {
            m_dispatchHeld = dispatchBatch(locker);
            std::unique_ptr<CPqzMessage>& entry = m_pending[sequence];
            if (entry)
                received = std::move(entry);
        }
        m_pending.erase(sequence);
        const auto own = std::find_if(m_waits.rbegin(), m_waits.rend(),
                                      [&](const SWait& wait) { return wait.sequence == sequence; });
        if (own != m_waits.rend())
            m_waits.erase(std::next(own).base());
        held = m_dispatchHeld;
    }
    // Messages left aside for this wait follow once the caller is back in the event loop.
    if (held)
        QMetaObject::invokeMethod(this, &CPqzClientBase::processReceivedData, Qt::QueuedConnection);

    if (received) {
        answer = *received;
        m_noResponseCount = 0;
        const CGlobalResultCode code(received->resultCode(), nullptr, false);
        return CResultCode(code.toInt(), code.message());
    }
    ++m_noResponseCount;
    if (m_noResponseCount > 5)
        Q_EMIT clientNonResponsive();
    return noResponse();
}

}  // namespace LibKelvra
