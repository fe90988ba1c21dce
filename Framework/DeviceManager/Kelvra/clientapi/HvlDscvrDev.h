#pragma once

#include "DeviceManager/Kelvra/clientapi/HvlDiscoveryXml.h"

#include <QObject>
#include <QTimer>

class QUdpSocket;

namespace LibKelvra {

/// The device side of discovery: listens for requests on every local IPv4 address, answers
/// those that name its type and announces itself on each address it binds. Lives on one thread
/// with a running event loop; all its work runs in slots there.
class CHvlDscvrDev : public QObject {
    Q_OBJECT
public:
    /// `info` becomes the answer's elements and `versions` its version elements, both in
    /// ascending key order; every socket binds to `localPort`.
    CHvlDscvrDev(const QString& deviceType, const QMap<QString, QString>& info, const QMap<QString, QString>& versions,
                 quint16 localPort = 17023, SHvlDscvrNetwork network = SHvlDscvrNetwork::system(),
                 QObject* parent = nullptr);
    ~CHvlDscvrDev() override;

    /// Binds the addresses now and then every `checkIntervalMs` (0: only now).
    void start(int checkIntervalMs = 0);
    /// The answer sent from a socket whose interface has `mac`. Values are written as XML text;
    /// a key that is no XML name is left out (and reported on `hvlDscvrErr`).
    QByteArray answer(const QString& mac);
    QList<quint16> boundPorts() const;

Q_SIGNALS:
    void hvlDscvrReqReceived(const QStringList& requestedTypes);
    void hvlDscvrErr(const QString& error);

private Q_SLOTS:
    void readPendingDatagrams();
    bool sendDevInfo(const QString& ipAddress);
    void checkNetInterface();
    bool tryBind(const QHostAddress& hostAddress, const QString& macAddress);

private:
    QString m_deviceType;
    QMap<QString, QString> m_deviceInfo;
    QMap<QString, QString> m_versions;
    quint16 m_localPort;
    QMap<QString, QUdpSocket*> m_sockets;  // children of this object
    QMap<QUdpSocket*, QString> m_macs;
    QTimer m_checkTimer;
    SHvlDscvrNetwork m_network;
};

}  // namespace LibKelvra
