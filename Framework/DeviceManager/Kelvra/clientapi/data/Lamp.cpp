#include "DeviceManager/Kelvra/clientapi/data/Lamp.h"

#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

#include <QUuid>
#include <optional>

namespace LibClientApi {

CLampLog::~CLampLog() = default;

const char* const CLamp::kCounterNames[CounterCount] = {"LampExpirySeconds",    "LampOnSeconds",
                                                        "TotalStrikes",         "TotalFailedStrikes",
                                                        "TotalFailedRestrikes", "TotalUnexpectedOffs"};
const char* const CLamp::kTextNames[TextCount] = {
    "ID", "Serial", "LampType", "ReasonForChange", "DateInstalled", "DateRemoved"};

class CLamp::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CLamp* target) : target(target) {}

protected:
    bool onStart(const QString& name) override {
        if (name == QLatin1String("LampLog"))
            m_entry.emplace();
        return true;
    }
    bool onEnd(const QString& name) override {
        const int counter = fieldIndex(kCounterNames, CounterCount, name);
        if (counter >= 0)
            target->m_counters[counter] = text.toInt();
        const int field = fieldIndex(kTextNames, TextCount, name);
        if (field >= 0)
            target->m_texts[field] = text;
        if (!m_entry)
            return true;
        if (name == QLatin1String("EntryDate")) {
            m_entry->entryDate = text;
        } else if (name == QLatin1String("EntryMessage")) {
            m_entry->entryMessage = text;
        } else if (name == QLatin1String("LampLog")) {
            target->m_logEntries.append(*m_entry);
            m_entry.reset();
        }
        return true;
    }

private:
    CLamp* target;
    std::optional<CLampLog> m_entry;  // the LampLog element being read
};

CLamp::CLamp() {
    m_texts[ID] = QUuid::createUuid().toString();
    m_texts[LampType] = QStringLiteral("none");
}

CLamp::CLamp(const CLamp& other)
    : CXmlConfigBase(other), m_logEntries(other.m_logEntries), m_counters(other.m_counters), m_texts(other.m_texts) {
    clearFileRecord();
}

bool CLamp::fromXml(const QString& text) {
    CXmlReaderKit kit(this);
    return parseXml(text, kit);
}

QString CLamp::toXml(bool autoFormatting, bool withDeclaration) const {
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::declaration(withDeclaration), QStringLiteral("Lamp"));
    for (ECounter c : {LampOnSeconds, TotalStrikes, TotalFailedStrikes, TotalFailedRestrikes, TotalUnexpectedOffs})
        writer.textElement(QLatin1String(kCounterNames[c]), m_counters[c]);
    for (EText t : {Serial, LampType, DateInstalled, ReasonForChange, DateRemoved})
        writer.textElement(QLatin1String(kTextNames[t]), m_texts[t]);
    writer.textElement(QLatin1String(kCounterNames[LampExpirySeconds]), m_counters[LampExpirySeconds]);
    writer.textElement(QLatin1String(kTextNames[ID]), m_texts[ID]);
    writer.begin(QStringLiteral("LampLogs"));
    for (const CLampLog& entry : m_logEntries) {
        writer.begin(QStringLiteral("LampLog"));
        writer.textElement(QStringLiteral("EntryDate"), entry.entryDate);
        writer.textElement(QStringLiteral("EntryMessage"), entry.entryMessage);
        writer.end();
    }
    writer.end();
    return writer.finish();
}

}  // namespace LibClientApi
