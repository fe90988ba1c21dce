// The discovery datagrams of the second projector family: the first byte chooses the types a
// controller asks for, the rest is a datagram, read as a request (the device side) and as an
// answer (the controller side). A refused request names no types. An answer taken, whose type
// and texts are printable ASCII, is written again by the device side and must read back the
// same. Nothing may escape.
#include "FuzzSupport.h"
#include "DeviceManager/Kelvra/clientapi/HvlDiscoveryXml.h"
#include "DeviceManager/Kelvra/clientapi/HvlDscvrDev.h"
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace {

const char* const kRequestedTypes[] = {"", "J1|J2", "J", "Q6M|Velkor"};

bool printableAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

/// The answer as the device side writes it, for the keys it writes as they were read.
void writeBack(const QString& type, const QMap<QString, QString>& info) {
    if (!printableAscii(type))
        return;
    QMap<QString, QString> written;
    for (auto it = info.cbegin(); it != info.cend(); ++it) {
        // The answer's own elements, and texts the datagram's reading changes (empty ones
        // are not read back, line ends are normalised), are left out; so are names with a
        // prefix, which the namespace-aware reading refuses undeclared.
        if (it.key() == QLatin1String("mac") || it.key() == QLatin1String("version") ||
            it.key() == QLatin1String("versions") || it.key() == QLatin1String("hvlDiscoveryRsp"))
            continue;
        if (it.value().isEmpty() || !printableAscii(it.key()) || !printableAscii(it.value()) ||
            !LibKelvra::isXmlName(it.key()) || it.key().contains(QLatin1Char(':')))
            continue;
        written.insert(it.key(), it.value());
    }
    LibKelvra::CHvlDscvrDev device(type, written, {}, 0, LibKelvra::SHvlDscvrNetwork());
    const QByteArray answer = device.answer(QStringLiteral("00:11:22:33:44:55"));
    QString readType;
    QMap<QString, QString> read;
    if (!LibKelvra::parseDiscoveryResponse(answer, QString(), readType, read) || readType != type)
        __builtin_trap();
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        if (read.value(it.key()) != it.value())
            __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PlyraFuzz::Cursor cursor(data, size);
    const QString requested = QLatin1String(kRequestedTypes[cursor.byte() % 4]);
    const std::string rest = cursor.rest();
    const QByteArray datagram(rest.data(), static_cast<int>(rest.size()));

    bool valid = true;
    const QStringList types = LibKelvra::parseDiscoveryRequest(datagram, valid);
    if (!valid && !types.isEmpty())
        __builtin_trap();

    QString type;
    QMap<QString, QString> info;
    if (LibKelvra::parseDiscoveryResponse(datagram, requested, type, info)) {
        if (!requested.isEmpty() && !type.isEmpty() && !requested.contains(type))
            __builtin_trap();  // an answer of another type is refused
        writeBack(type, info);
    }
    return 0;
}
