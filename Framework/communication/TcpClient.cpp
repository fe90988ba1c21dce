/*
 * Drives one QTcpSocket with blocking waits on the caller's thread: establishConnection drops the
 * old connection and makes a new one, and sendData writes a request and waits until a reply starts
 * to arrive. The reply is not a return value. Qt emits readyRead during the wait, readFromSocket
 * drains the socket and the callback gets the bytes, so it has to be set before the first send. A
 * failed connect deletes the socket, and sendData throws until a connection is made again.
 */
#include "communication/TcpClient.h"

#include "communication/DeviceExceptions.h"
#include "communication/LinkWaits.h"

#include <QHostAddress>
#include <QThread>

#include <chrono>

namespace Halvane {
namespace DeviceFramework2 {
namespace Communication {

using namespace Exceptions;

TcpClient::TcpClient() : TcpClient(nullptr) {}

TcpClient::TcpClient(QObject* parent) : QObject(parent) {}

TcpClient::~TcpClient() = default;

void TcpClient::initialize() {
    // An existing socket is kept, so its signals are connected once. establishConnection calls
    // this each time and gets a new socket only when there is none, as after a failed attempt.
    if (m_socket)
        return;
    m_socket = new QTcpSocket(this);
    QObject::connect(m_socket, &QTcpSocket::readyRead, this, &TcpClient::readFromSocket);
    QObject::connect(
        m_socket, &QAbstractSocket::errorOccurred, this,
        [this](QAbstractSocket::SocketError error) {
            Q_EMIT socketError(m_socket ? m_socket->errorString() : QString());
            Q_EMIT errorCode(error);
        },
        Qt::DirectConnection);
    QObject::connect(m_socket, &QTcpSocket::disconnected, this, &TcpClient::disconnected);
}

void TcpClient::setProcessReadDataCallback(ReadCallback callback) {
    m_readCallback = std::move(callback);
}

QString TcpClient::getHostName() const {
    return m_socket && m_socket->isValid() ? m_socket->peerAddress().toString() : QString();
}

void TcpClient::establishConnection(QString uri, quint16 port) {
    establishConnection(std::move(uri), port, 0);
}

void TcpClient::establishConnection(QString uri, quint16 port, quint32 timeoutInSeconds) {
    const LinkWaits& waits = LinkWaits::instance();
    // 0 picks the configured default, which is already in milliseconds; 5 becomes 5000.
    const int timeoutMs =
        timeoutInSeconds == 0 ? waits.tcpDefaultConnectTimeoutMs.load() : static_cast<int>(timeoutInSeconds) * 1000;
    initialize();
    // Ends any earlier connection at once and discards its unsent bytes, because connectToHost
    // needs an unconnected socket.
    m_socket->abort();
    m_socket->connectToHost(uri, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Each turn waits only for the time left: with 10000 ms allowed and 2500 ms gone,
    // waitForConnected gets 7500. A remainder under one millisecond rounds down to 0 and is raised
    // to 1.
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        if (m_socket->waitForConnected(static_cast<int>(std::max<long long>(1, left)))) {
            Q_EMIT successfullyEstablishedConnection(uri, port);
            return;
        }
        QThread::msleep(static_cast<unsigned long>(waits.tcpRetryPauseMs.load()));
        // A refused attempt is over: the next test is a new attempt, not a look at the old one.
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            m_socket->connectToHost(uri, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    }
    // The text is copied before the socket that holds it goes. The null pointer makes the next
    // initialize build a fresh socket.
    const QString error = m_socket->errorString();
    delete m_socket;
    m_socket = nullptr;
    Q_EMIT failedToEstablishConnection(uri, port, timeoutInSeconds == 0 ? 10 : timeoutInSeconds, error);
}

void TcpClient::sendData(const char* data, std::size_t length) const {
    if (!m_socket)
        throw DeviceNotConnectedException();
    if (!m_socket->isValid()) {
        switch (m_socket->state()) {
        case QAbstractSocket::UnconnectedState:
        case QAbstractSocket::HostLookupState:
        case QAbstractSocket::ConnectingState:
        case QAbstractSocket::ClosingState: throw DeviceNotConnectedException();
        default: throw DeviceWriteFailedException();
        }
    }
    // write only hands the bytes to Qt's buffer. It returns -1 on an error, which is also below
    // the length, so one comparison covers both cases.
    const qint64 written = m_socket->write(data, static_cast<qint64>(length));
    if (written < static_cast<qint64>(length)) {
        const char* prefix = "Network error writing on socket: ";
        if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
            prefix = "Host closed the socket unexpectedly: ";
        else if (m_socket->error() == QAbstractSocket::SocketTimeoutError)
            prefix = "Timeout writing to socket connected to ";
        throw DeviceWriteFailedException(prefix + getConnectedDeviceDescription());
    }
    m_socket->flush();
    // Waiting also sends what flush left over, and readFromSocket runs inside it. True means that
    // some bytes came, not that the reply is complete. On a time-out the request may still have
    // reached the device.
    if (!m_socket->waitForReadyRead(LinkWaits::instance().tcpReplyTimeoutMs.load()))
        throw DeviceWriteFailedException("Timeout writing to socket connected to " + getConnectedDeviceDescription());
}

void TcpClient::sendData(QByteArray newRequest) const {
    try {
        sendData(newRequest.constData(), static_cast<std::size_t>(newRequest.size()));
    } catch (const DeviceWriteFailedException& e) {
        // The signal is not const while this slot is, hence the cast.
        Q_EMIT const_cast<TcpClient*>(this)->failedToSend(newRequest, QString::fromUtf8(e.what()));
    } catch (const DeviceNotConnectedException& e) {
        Q_EMIT const_cast<TcpClient*>(this)->failedToSend(newRequest, QString::fromUtf8(e.what()));
    }
}

void TcpClient::readFromSocket() const {
    if (!m_socket)
        throw DeviceNotConnectedException("Socket has not yet been initialized.");
    // Bytes that arrive while the callback runs are picked up by the next turn, so the loop ends
    // only on an empty buffer.
    for (;;) {
        const qint64 available = m_socket->bytesAvailable();
        if (available <= 0)
            return;
        const QByteArray bytes = m_socket->read(available);
        if (m_readCallback)
            m_readCallback(bytes);
    }
}

std::string TcpClient::getConnectedDeviceDescription() const {
    if (!m_socket || !m_socket->isValid())
        return "Unknown remote device.";
    return m_socket->peerAddress().toString().toStdString() + ":" + std::to_string(m_socket->peerPort());
}

}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane
