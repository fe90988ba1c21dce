/*
 * Finds devices by sending a request from one UDP socket per local IPv4 address and emitting a
 * signal for each accepted answer. A single-shot style cycle drives it: pollHvlDev sends, binds
 * addresses not yet bound and restarts the timer that calls it again. Answers arrive between
 * cycles through readPendingDatagrams. Nothing happens until pollHvlDev is called once from
 * outside, because the constructor only connects the timer.
 */
#include "HvlDscvrCtl.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace LibKelvra {

CHvlDscvrCtl::CHvlDscvrCtl(const QString& requestedTypes, int pollIntervalMs, quint16 localPort,
                           SHvlDscvrNetwork network, QObject* parent)
    : QObject(parent), m_requestedTypes(requestedTypes), m_pollInterval(pollIntervalMs), m_localPort(localPort),
      m_network(std::move(network)) {
    connect(&m_pollTimer, &QTimer::timeout, this, &CHvlDscvrCtl::pollHvlDev);
}

CHvlDscvrCtl::~CHvlDscvrCtl() = default;

QList<quint16> CHvlDscvrCtl::boundPorts() const {
    QList<quint16> ports;
    // With a local port of 0 the system picks a port for each socket, so the real numbers have to
    // be asked from the sockets.
    for (const QUdpSocket* socket : m_sockets)
        ports.push_back(socket->localPort());
    return ports;
}

void CHvlDscvrCtl::pollHvlDev() {
    const QByteArray request = discoveryRequest(m_requestedTypes);
    // Sending comes before binding, so a new address sends its first request in the following
    // cycle; the very first call only binds.
    for (QUdpSocket* socket : m_sockets) {
        // A loopback socket cannot reach the network's broadcast address, so it addresses the
        // local host instead.
        const bool local = socket->localAddress() == QHostAddress(QHostAddress::LocalHost);
        socket->writeDatagram(request,
                              local ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::Broadcast),
                              m_network.requestPort);
    }
    for (const QHostAddress& address : m_network.addresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol || m_boundAddresses.contains(address.toString()))
            continue;
        // Only a successful bind is recorded. A failed address is tried again, and reported again,
        // in each later cycle.
        if (bindAddress(address))
            m_boundAddresses.push_back(address.toString());
    }
    // Restarting here counts the interval from the end of this cycle, also when the poll was
    // called by hand.
    m_pollTimer.setInterval(m_pollInterval);
    m_pollTimer.start();
}

bool CHvlDscvrCtl::bindAddress(const QHostAddress& address) {
    auto* socket = new QUdpSocket(this);  // owned by this object
    if (!socket->bind(address, m_localPort, QAbstractSocket::DontShareAddress)) {
        delete socket;
        Q_EMIT hvlDscvrErr(QStringLiteral("Bind to %1:%2 fail.").arg(address.toString()).arg(m_localPort));
        return false;
    }
    qDebug().noquote() << QStringLiteral("Bind to %1:%2").arg(address.toString()).arg(m_localPort);
    // A direct connection: queued, the socket's notifications stop for good when datagrams
    // arrive while a read is still queued.
    connect(socket, &QUdpSocket::readyRead, this, &CHvlDscvrCtl::readPendingDatagrams);
    m_sockets.push_back(socket);
    return true;
}

void CHvlDscvrCtl::readPendingDatagrams() {
    // The slot does not ask which socket signalled; it drains them all, and a socket with nothing
    // pending is passed over.
    for (QUdpSocket* socket : m_sockets) {
        while (socket->hasPendingDatagrams()) {
            QByteArray datagram;
            QHostAddress sender;
            if (!takeDatagram(*socket, datagram, &sender))
                break;
            QString type;
            QMap<QString, QString> device;
            if (!parseDiscoveryResponse(datagram, m_requestedTypes, type, device))
                continue;
            // Set after parsing, so these two entries replace elements of the same name in the
            // answer. The address is thus the datagram's sender, not what the device wrote about
            // itself.
            device[QStringLiteral("hvlDevType")] = type;
            device[QStringLiteral("ipAddress")] = sender.toString();
            Q_EMIT hvlDevDetected(device);
        }
    }
}

}  // namespace LibKelvra
