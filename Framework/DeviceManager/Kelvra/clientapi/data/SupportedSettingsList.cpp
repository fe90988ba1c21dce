/*
 * Reads and writes a URL and a map from setting names to their lists of values. The reader
 * collects the values of one Setting element and enters them into the map at its end tag, together
 * with the last name read.
 */
#include "DeviceManager/Kelvra/clientapi/data/SupportedSettingsList.h"

#include "DeviceManager/Kelvra/clientapi/data/ListErrors.h"
#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

#include <optional>

namespace LibClientApi {

class CSupportedSettingsList::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CSupportedSettingsList* target)
        : CXmlTextHandler("CSupportedSettingsList:", "LibClientApi::CSupportedSettingsList::CXmlReaderKit::fatalError"),
          target(target) {}

protected:
    bool onStart(const QString& name) override {
        // Starts an empty list, so a Setting without any Value is still entered, with no values.
        if (name == QLatin1String("Setting"))
            m_values.emplace();
        return true;
    }
    bool onEnd(const QString& name) override {
        if (name == QLatin1String("Url")) {
            target->m_url = text;
        } else if (name == QLatin1String("Name")) {
            m_name = text;
        } else if (name == QLatin1String("Value")) {
            // Values count only while a Setting is open; elsewhere they are passed over.
            if (m_values)
                m_values->append(text);
        } else if (name == QLatin1String("Setting") && m_values) {
            // The name is looked at only here, so within a Setting it may stand before or after
            // the values. A repeated name replaces the earlier list and does not extend it.
            target->m_settings.insert(m_name, *m_values);
            m_values.reset();
        }
        return true;
    }

private:
    CSupportedSettingsList* target;
    QString m_name;                       // carries over from one Setting element to the next
    std::optional<QStringList> m_values;  // the Setting element being read
};

bool CSupportedSettingsList::fromXml(const QString& text) {
    // Only the settings are cleared. The URL keeps its earlier text when the new document has
    // none, and a parse that fails midway leaves the settings entered up to then.
    m_settings.clear();
    CXmlReaderKit kit(this);
    return reportListParse(parseXml(text, kit),
                           "CSupportedSettingsList:", "LibClientApi::CSupportedSettingsList::fromXml");
}

QString CSupportedSettingsList::toXml(bool autoFormatting, bool) const {
    // The declaration argument is unnamed and has no effect: Version10 is passed to the writer
    // either way.
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::Version10, QStringLiteral("SupportedSettings"));
    // A fixed text that the reader does not store.
    writer.textElement(QStringLiteral("Version"), QStringLiteral("1.0"));
    writer.textElement(QStringLiteral("Url"), m_url);
    for (auto it = m_settings.constBegin(); it != m_settings.constEnd(); ++it) {
        writer.begin(QStringLiteral("Setting"));
        writer.textElement(QStringLiteral("Name"), it.key());
        for (const QString& value : it.value())
            writer.textElement(QStringLiteral("Value"), value);
        writer.end();
    }
    return writer.finish();
}

}  // namespace LibClientApi
