#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QUdpSocket;
class QXmlStreamReader;

namespace LibKelvra {

/// Where discovery runs: the local addresses it binds and the two ports datagrams go to. The
/// system's addresses and ports 17023 (requests) and 17024 (answers) unless a test sets others.
struct SHvlDscvrNetwork {
    struct SInterfaceAddress {
        QHostAddress ip;
        QString mac;  ///< hardware address of the interface
    };

    /// The local addresses, as QNetworkInterface::allAddresses() lists them.
    std::function<QList<QHostAddress>()> addresses;
    /// Each IPv4 address of each interface with the interface's hardware address.
    std::function<QVector<SInterfaceAddress>()> interfaceAddresses;
    quint16 requestPort = 17023;
    quint16 answerPort = 17024;

    static SHvlDscvrNetwork system();
};

/// The request datagram for `requestedTypes` ("J1|J2").
QByteArray discoveryRequest(const QString& requestedTypes);
/// The types a request (Latin-1 bytes, as every datagram) names, split at "|" with empty parts
/// kept. `valid` is false for XML that is not well formed, a DTD declaring an entity, or an
/// hvlDiscoveryReq element without text.
QStringList parseDiscoveryRequest(const QByteArray& datagram, bool& valid);
/// Reads an answer (Latin-1 bytes) into its type attribute and the map of element texts; false
/// when the XML is not well formed, holds a DTD declaring an entity, or its type is not among
/// `requestedTypes` (substring test).
bool parseDiscoveryResponse(const QByteArray& datagram, const QString& requestedTypes, QString& type,
                            QMap<QString, QString>& info);
/// Reads one version element (the reader at its start) into "<name>Version" and its text;
/// false when it has no name attribute or no text.
bool parseVersionElement(QXmlStreamReader& reader, QString& key, QString& value);
/// Reads the socket's next pending datagram whole, with its sender when asked; false when none
/// could be read.
bool takeDatagram(QUdpSocket& socket, QByteArray& datagram, QHostAddress* sender = nullptr);
/// Whether `name` can stand as an XML element name.
bool isXmlName(const QString& name);

}  // namespace LibKelvra
