#pragma once

#include "communication/Export.h"
#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <cstddef>
#include <functional>
#include <string>

namespace Halvane {
namespace DeviceFramework2 {
namespace Communication {

/// Talks to a device over one TCP connection, request and reply: connects with a time-out,
/// sends a block and waits for the answer, handing every chunk read to a callback. The client,
/// its socket and the callback belong to the thread the client lives in, which its calls block.
class DEVICELINK_EXPORT TcpClient : public QObject {
    Q_OBJECT
public:
    using ReadCallback = std::function<void(const QByteArray&)>;

    TcpClient();
    explicit TcpClient(QObject* parent);
    ~TcpClient() override;

    /// Creates the socket when there is none.
    void initialize();
    void setProcessReadDataCallback(ReadCallback callback);
    /// The peer's address while the socket is valid; empty otherwise.
    QString getHostName() const;

Q_SIGNALS:
    void failedToEstablishConnection(QString uri, quint16 port, quint32 timeoutInMilliseconds, QString error);
    void successfullyEstablishedConnection(QString uri, quint16 port);
    void socketError(QString message);
    void disconnected();
    void failedToSend(QByteArray failedBytes, QString message);
    void errorCode(QAbstractSocket::SocketError errorCode);

public Q_SLOTS:
    /// Writes the bytes and waits for the device to answer; DeviceWriteFailedException or
    /// DeviceNotConnectedException (also when there is no socket) otherwise.
    void sendData(const char* data, std::size_t length) const;
    /// As above; the exceptions become failedToSend.
    void sendData(QByteArray newRequest) const;
    /// Connects within `timeoutInSeconds` (0: 10 s), testing again after each pause.
    void establishConnection(QString uri, quint16 port, quint32 timeoutInSeconds);
    void establishConnection(QString uri, quint16 port);

private Q_SLOTS:
    void readFromSocket() const;

private:
    std::string getConnectedDeviceDescription() const;

    QTcpSocket* m_socket = nullptr;  // child of the client; none until initialize
    ReadCallback m_readCallback;
};

}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane
