/*
 * Builds and parses the XML datagrams of discovery and supplies the network addresses it runs on.
 * The controller sends what discoveryRequest builds, the device side splits it with
 * parseDiscoveryRequest, and the controller reads the answer with parseDiscoveryResponse. Both
 * parsers pull tokens through readNextRefusingEntities and judge the document only after the loop,
 * since an XML error can turn up behind elements already read. The functions share no state, so
 * what they return depends on their arguments alone, apart from the socket that takeDatagram
 * reads.
 */
#include "HvlDiscoveryXml.h"

#include "XmlEntities.h"

#include <QNetworkInterface>
#include <QUdpSocket>
#include <QXmlStreamReader>
#include <algorithm>

namespace LibKelvra {

SHvlDscvrNetwork SHvlDscvrNetwork::system() {
    SHvlDscvrNetwork network;
    // Stored as functions rather than as lists, so that each call asks the system again and an
    // address that appears later is found by the next poll or check.
    network.addresses = [] { return QNetworkInterface::allAddresses(); };
    network.interfaceAddresses = [] {
        QVector<SInterfaceAddress> out;
        for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
            // An interface with two IPv4 addresses gives two entries with the same hardware
            // address; one without IPv4 gives none.
            for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                    out.push_back({entry.ip(), interface.hardwareAddress()});
            }
        }
        return out;
    };
    return network;
}

QByteArray discoveryRequest(const QString& requestedTypes) {
    return QStringLiteral("<?xml version=\"1.0\"?><hvlDiscoveryReq>%1</hvlDiscoveryReq>")
        .arg(requestedTypes)
        .toLatin1();
}

QStringList parseDiscoveryRequest(const QByteArray& datagram, bool& valid) {
    QStringList types;
    // Datagrams are Latin-1, whatever their declaration says: the reader takes the text as given.
    QXmlStreamReader reader(QString::fromLatin1(datagram));
    while (!reader.atEnd() && !reader.hasError()) {
        if (readNextRefusingEntities(reader) != QXmlStreamReader::StartElement ||
            reader.name() != QLatin1String("hvlDiscoveryReq"))
            continue;
        // The text must be the very next token, so an empty element ends the parse as not valid. A
        // well-formed document without this element is valid and names no types.
        if (readNextRefusingEntities(reader) != QXmlStreamReader::Characters) {
            valid = false;
            return {};
        }
        // Keeping empty parts means "J1||J2" gives "J1", "" and "J2". A second request element
        // would append its types to the same list.
        types += reader.text().toString().split(QLatin1Char('|'), Qt::KeepEmptyParts);
    }
    // Types collected before a syntax error are discarded, so a damaged datagram never yields a
    // partial list.
    valid = !reader.hasError();
    return valid ? types : QStringList();
}

bool parseVersionElement(QXmlStreamReader& reader, QString& key, QString& value) {
    const QXmlStreamAttributes attributes = reader.attributes();
    if (!attributes.hasAttribute(QLatin1String("name")))
        return false;
    // A name attribute of "fw" gives the key "fwVersion". The attributes have to be read before
    // the next token is, because the reader only holds those of its current element.
    key = attributes.value(QLatin1String("name")).toString() + QLatin1String("Version");
    if (readNextRefusingEntities(reader) != QXmlStreamReader::Characters)
        return false;
    value = reader.text().toString();
    return true;
}

// Flattens the answer into one map: a later element with the same name replaces the earlier text.
// An answer without a type attribute skips the type test and leaves `type` empty.
bool parseDiscoveryResponse(const QByteArray& datagram, const QString& requestedTypes, QString& type,
                            QMap<QString, QString>& info) {
    type.clear();
    info.clear();
    // Datagrams are Latin-1, whatever their declaration says: the reader takes the text as given.
    QXmlStreamReader reader(QString::fromLatin1(datagram));
    for (;;) {
        if (reader.atEnd() || reader.hasError())
            break;
        if (readNextRefusingEntities(reader) != QXmlStreamReader::StartElement)
            continue;
        const QString name = reader.name().toString();
        if (name == QLatin1String("hvlDiscoveryRsp")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (attributes.hasAttribute(QLatin1String("type"))) {
                type = attributes.value(QLatin1String("type")).toString();
                // With "J1|J2" requested, type "J2" passes and "j2" does not. On a mismatch the
                // function returns at once, with `type` already set to the refused value.
                if (!requestedTypes.isEmpty() && !requestedTypes.contains(type, Qt::CaseSensitive))
                    return false;
            }
        } else if (name == QLatin1String("version")) {
            QString key;
            QString value;
            if (parseVersionElement(reader, key, value))
                info[key] = value;
        } else if (name != QLatin1String("versions")) {
            // This read consumes the token after the start tag. The "versions" container is kept
            // out of this branch because the token consumed could be the start of its first
            // version element, which would then be lost.
            if (readNextRefusingEntities(reader) == QXmlStreamReader::Characters)
                info[name] = reader.text().toString();
        }
    }
    if (reader.hasError()) {
        info.clear();
        return false;
    }
    return true;
}

bool takeDatagram(QUdpSocket& socket, QByteArray& datagram, QHostAddress* sender) {
    // pendingDatagramSize() is -1 when nothing waits, which becomes a zero-length buffer here; the
    // read that follows then reports whether there was a datagram. One with no bytes counts as
    // read and leaves `datagram` empty.
    datagram.resize(static_cast<int>(std::max<qint64>(socket.pendingDatagramSize(), 0)));
    const qint64 size = socket.readDatagram(datagram.data(), datagram.size(), sender);
    if (size < 0)
        return false;
    datagram.resize(static_cast<int>(size));
    return true;
}

bool isXmlName(const QString& name) {
    if (name.isEmpty())
        return false;
    const auto startChar = [](QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char(':'); };
    if (!startChar(name.at(0)))
        return false;
    // Digits, "-" and "." are allowed after the first character only: "fw-1.2" passes, "1fw" and
    // "-fw" do not.
    for (const QChar c : name) {
        if (!startChar(c) && !c.isDigit() && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

}  // namespace LibKelvra
