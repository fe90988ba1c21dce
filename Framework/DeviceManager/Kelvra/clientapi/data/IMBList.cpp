#include "DeviceManager/Kelvra/clientapi/data/IMBList.h"

#include "DeviceManager/Kelvra/clientapi/data/ListErrors.h"
#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

namespace LibClientApi {

class CIMBList::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CIMBList* target)
        : CXmlTextHandler("IMBList:", "LibClientApi::CIMBList::CXmlReaderKit::fatalError"), target(target) {}

protected:
    bool onEnd(const QString& name) override {
        if (name == QLatin1String("IMBDeviceID"))
            m_id = text.toInt();
        else if (name == QLatin1String("IMBDeviceName"))
            m_name = text;
        else if (name == QLatin1String("IMB"))
            target->m_devices.insert(m_id, m_name);
        return true;
    }

private:
    CIMBList* target;
    qint32 m_id = 0;  // carries over from one IMB element to the next, as does the name
    QString m_name;
};

bool CIMBList::fromXml(const QString& text) {
    CXmlReaderKit kit(this);
    return reportListParse(parseXml(text, kit), "IMBList:", "LibClientApi::CIMBList::fromXml");
}

QString CIMBList::toXml(bool autoFormatting, bool) const {
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::Version10, QStringLiteral("IMBList"));
    writer.textElement(QStringLiteral("Version"), QStringLiteral("1.0"));
    for (auto it = m_devices.constBegin(); it != m_devices.constEnd(); ++it) {
        writer.begin(QStringLiteral("IMB"));
        writer.textElement(QStringLiteral("IMBDeviceID"), it.key());
        writer.textElement(QStringLiteral("IMBDeviceName"), it.value());
        writer.end();
    }
    return writer.finish();
}

}  // namespace LibClientApi
