#include "DeviceManager/Kelvra/clientapi/data/LmDevInfo.h"

#include "DeviceManager/Kelvra/clientapi/LogManager.h"
#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

namespace LibClientApi {

const char* const CLmDevInfo::kTextNames[TextCount] = {"MAC",          "IP",          "Name",       "Type",
                                                       "SerialNumber", "MainVersion", "BootVersion"};
const char* const CLmDevInfo::kDriveNames[DriveCount] = {"RedDrvStr", "GreenDrvStr", "BlueDrvStr"};

class CLmDevInfo::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CLmDevInfo* target)
        : CXmlTextHandler("CLmDevInfo:", "LibClientApi::CLmDevInfo::CXmlReaderKit::fatalError"), target(target) {}

protected:
    bool onEnd(const QString& name) override {
        const int field = fieldIndex(kTextNames, TextCount, name);
        const int drive = fieldIndex(kDriveNames, DriveCount, name);
        if (field >= 0)
            target->m_texts[field] = text;
        else if (drive >= 0)
            target->m_drives[drive] = text.toFloat();
        else if (name == QLatin1String("RackPosition"))
            target->m_rackPosition = text.toUInt();
        else if (name == QLatin1String("Enabled"))
            target->m_enabled = text.toInt();
        else if (name == QLatin1String("ManualDetected"))
            target->m_manualDetected = text.toInt();
        else if (name == QLatin1String("LbmDevDetAndEnaSts"))
            target->m_lbmDevDetAndEnaSts = text.toInt();
        return true;
    }

private:
    CLmDevInfo* target;
};

CLmDevInfo::CLmDevInfo(const QString& mac) {
    m_texts[MAC] = mac;
    detectionStateNames();
}

const QMap<qint32, QString>& CLmDevInfo::detectionStateNames() {
    static const QMap<qint32, QString> kNames{{0, QStringLiteral("NotDetected")},
                                              {1, QStringLiteral("Detected")},
                                              {2, QStringLiteral("LostConnection")},
                                              {3, QStringLiteral("Connected")},
                                              {4, QStringLiteral("Enabled")}};
    return kNames;
}

bool CLmDevInfo::fromXml(const QString& text) {
    CXmlReaderKit kit(this);
    if (parseXml(text, kit))
        return true;
    LibKelvra::CLogManager::instance().log(__FILE__, "LibClientApi::CLmDevInfo::fromXml", __LINE__, 0, 0,
                                           LibKelvra::CLogManager::Error,
                                           "%s An error occurred while processing the XML data", "CLmDevInfo:");
    return false;
}

QString CLmDevInfo::toXml(bool autoFormatting, bool) const {
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::Version10, QStringLiteral("LmDevice"));
    const auto textIfAny = [&](EText t) {
        if (!m_texts[t].isEmpty())
            writer.textElement(QLatin1String(kTextNames[t]), m_texts[t]);
    };
    for (EText t : {MAC, IP, Name, SerialNumber})
        textIfAny(t);
    if (m_rackPosition != 0)
        writer.textElement(QStringLiteral("RackPosition"), qint64(m_rackPosition));
    textIfAny(Type);
    if (m_enabled >= 0)
        writer.textElement(QStringLiteral("Enabled"), m_enabled);
    if (m_manualDetected >= 0)
        writer.textElement(QStringLiteral("ManualDetected"), m_manualDetected);
    textIfAny(MainVersion);
    textIfAny(BootVersion);
    for (int d = 0; d < DriveCount; ++d)
        writer.textElement(QLatin1String(kDriveNames[d]), generalText(double(m_drives[d])));
    writer.textElement(QStringLiteral("LbmDevDetAndEnaSts"), m_lbmDevDetAndEnaSts);
    return writer.finish();
}

}  // namespace LibClientApi
