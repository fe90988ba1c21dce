/*
 * Answers discovery requests for one device type and announces the device when an address is
 * bound. start runs checkNetInterface, which binds one socket per IPv4 address through tryBind and
 * sends an unasked answer from each new one. Later requests come in through readPendingDatagrams,
 * which replies with sendDevInfo on the socket that received them. Two maps tie this together,
 * address text to socket and socket to hardware address, and both are filled in tryBind.
 */
#include "HvlDscvrDev.h"

#include <QDebug>
#include <QUdpSocket>

namespace LibKelvra {

CHvlDscvrDev::CHvlDscvrDev(const QString& deviceType, const QMap<QString, QString>& info,
                           const QMap<QString, QString>& versions, quint16 localPort, SHvlDscvrNetwork network,
                           QObject* parent)
    : QObject(parent), m_deviceType(deviceType), m_deviceInfo(info), m_versions(versions), m_localPort(localPort),
      m_network(std::move(network)) {
    connect(&m_checkTimer, &QTimer::timeout, this, &CHvlDscvrDev::checkNetInterface);
}

CHvlDscvrDev::~CHvlDscvrDev() = default;

void CHvlDscvrDev::start(int checkIntervalMs) {
    // Runs before the timer is started, so the addresses present now are bound and announced by
    // the time start returns.
    checkNetInterface();
    if (checkIntervalMs > 0)
        m_checkTimer.start(checkIntervalMs);
}

QList<quint16> CHvlDscvrDev::boundPorts() const {
    QList<quint16> ports;
    for (const QUdpSocket* socket : m_sockets)
        ports.push_back(socket->localPort());
    return ports;
}

// Builds the document in a fixed order: device info, mac, then versions. For example, an info
// entry "serial" with the value "A<1" becomes <serial>A&lt;1</serial>.
QByteArray CHvlDscvrDev::answer(const QString& mac) {
    // Escaped, so that a value with "<" or "&" cannot break the document or add elements to it.
    QString text =
        QStringLiteral("<?xml version=\"1.0\"?><hvlDiscoveryRsp type=\"%1\">").arg(m_deviceType.toHtmlEscaped());
    for (auto it = m_deviceInfo.cbegin(); it != m_deviceInfo.cend(); ++it) {
        // Escaping cannot repair an element name, so a key such as "serial no" is dropped while
        // the other entries are still sent.
        if (!isXmlName(it.key())) {
            Q_EMIT hvlDscvrErr(
                QStringLiteral("Device info key \"%1\" is no XML name; left out of the answer.").arg(it.key()));
            continue;
        }
        text += QStringLiteral("<%1>%2</%1>").arg(it.key(), it.value().toHtmlEscaped());
    }
    text += QStringLiteral("<mac>%1</mac><versions>").arg(mac.toHtmlEscaped());
    // Both values go into one arg() call, which substitutes them in a single pass. Chained calls
    // would take a "%2" inside a version name for a placeholder.
    for (auto it = m_versions.cbegin(); it != m_versions.cend(); ++it)
        text += QStringLiteral("<version name=\"%1\">%2</version>")
                    .arg(it.key().toHtmlEscaped(), it.value().toHtmlEscaped());
    text += QLatin1String("</versions></hvlDiscoveryRsp>");
    return text.toLatin1();
}

// `ipAddress` must be spelled as QHostAddress::toString() gives it, since that is the key used by
// tryBind. False means that no socket is bound there; true does not tell whether the datagram went
// out.
bool CHvlDscvrDev::sendDevInfo(const QString& ipAddress) {
    QUdpSocket* socket = m_sockets.value(ipAddress, nullptr);
    if (!socket)
        return false;
    const bool local = socket->localAddress() == QHostAddress(QHostAddress::LocalHost);
    socket->writeDatagram(answer(m_macs.value(socket)),
                          local ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::Broadcast),
                          m_network.answerPort);
    return true;
}

void CHvlDscvrDev::readPendingDatagrams() {
    // A copy of the keys: a socket bound by a slot during the signal below is not visited in this
    // pass.
    const QList<QUdpSocket*> sockets = m_macs.keys();
    for (QUdpSocket* socket : sockets) {
        while (socket->hasPendingDatagrams()) {
            QByteArray datagram;
            if (!takeDatagram(*socket, datagram))
                break;
            bool valid = false;
            const QStringList types = parseDiscoveryRequest(datagram, valid);
            if (!valid)
                continue;
            // Emitted for every valid request, also one that does not name this device's type.
            Q_EMIT hvlDscvrReqReceived(types);
            for (const QString& type : types) {
                // Case is ignored here, so a request for "j1" is answered by a "J1" device. The
                // break keeps it to one answer per datagram, even for "J1|J1".
                if (type.compare(m_deviceType, Qt::CaseInsensitive) == 0) {
                    sendDevInfo(socket->localAddress().toString());
                    break;
                }
            }
        }
    }
}

void CHvlDscvrDev::checkNetInterface() {
    for (const SHvlDscvrNetwork::SInterfaceAddress& entry : m_network.interfaceAddresses()) {
        if (entry.ip.protocol() != QAbstractSocket::IPv4Protocol || m_sockets.contains(entry.ip.toString()))
            continue;
        // An address that could not be bound is not in m_sockets, so the next check tries it
        // again.
        if (tryBind(entry.ip, entry.mac))
            sendDevInfo(entry.ip.toString());
    }
}

bool CHvlDscvrDev::tryBind(const QHostAddress& hostAddress, const QString& macAddress) {
    auto* socket = new QUdpSocket(this);  // owned by this object
    if (!socket->bind(hostAddress, m_localPort, QAbstractSocket::DontShareAddress)) {
        delete socket;
        Q_EMIT hvlDscvrErr(QStringLiteral("Bind to %1:%2 fail.").arg(hostAddress.toString()).arg(m_localPort));
        return false;
    }
    qDebug().noquote() << QStringLiteral("Bind to %1:%2").arg(hostAddress.toString()).arg(m_localPort);
    connect(socket, &QUdpSocket::readyRead, this, &CHvlDscvrDev::readPendingDatagrams);
    // Both maps must get the socket: sendDevInfo looks it up by address in m_sockets, while
    // readPendingDatagrams only drains sockets listed in m_macs.
    m_sockets[hostAddress.toString()] = socket;
    m_macs[socket] = macAddress;
    return true;
}

}  // namespace LibKelvra
