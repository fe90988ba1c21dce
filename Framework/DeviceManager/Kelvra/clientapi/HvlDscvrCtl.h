#pragma once

#include "DeviceManager/Kelvra/clientapi/HvlDiscoveryXml.h"

#include <QObject>
#include <QTimer>

class QUdpSocket;

namespace LibKelvra {

/// The controller side of discovery: each poll sends a request on every bound local IPv4
/// address and reports every projector that answers. Lives on one thread with a running event
/// loop; all its work runs in slots there.
class CHvlDscvrCtl : public QObject {
    Q_OBJECT
public:
    /// `requestedTypes` ("J1|J2"; empty accepts every type), the poll interval, the port every
    /// socket binds to.
    explicit CHvlDscvrCtl(const QString& requestedTypes, int pollIntervalMs = 5000, quint16 localPort = 17024,
                          SHvlDscvrNetwork network = SHvlDscvrNetwork::system(), QObject* parent = nullptr);
    ~CHvlDscvrCtl() override;

    QStringList boundAddresses() const { return m_boundAddresses; }
    /// The port each socket is bound to, in the order of binding.
    QList<quint16> boundPorts() const;

public Q_SLOTS:
    /// One poll cycle: a request on every socket, then new addresses bound, then the timer restarted.
    void pollHvlDev();

Q_SIGNALS:
    void hvlDevDetected(const QMap<QString, QString>& device);
    void hvlDscvrErr(const QString& error);

private Q_SLOTS:
    void readPendingDatagrams();

private:
    bool bindAddress(const QHostAddress& address);

    QString m_requestedTypes;
    QList<QUdpSocket*> m_sockets;  // children of this object
    QStringList m_boundAddresses;
    QTimer m_pollTimer;
    int m_pollInterval;
    quint16 m_localPort;
    SHvlDscvrNetwork m_network;
};

}  // namespace LibKelvra
