#pragma once

#include "DeviceManager/Kelvra/clientapi/data/LampLog.h"
#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

#include <QMetaType>
#include <QVector>
#include <array>

namespace LibClientApi {

/// The record of one lamp with its log entries. A value without a lock (the rule of the base);
/// a copy leaves the file path, folder and text behind.
class CLamp : public CXmlConfigBase {
public:
    enum ECounter {
        LampExpirySeconds,
        LampOnSeconds,
        TotalStrikes,
        TotalFailedStrikes,
        TotalFailedRestrikes,
        TotalUnexpectedOffs,
        CounterCount
    };
    enum EText { ID, Serial, LampType, ReasonForChange, DateInstalled, DateRemoved, TextCount };
    static const char* const kCounterNames[CounterCount];
    static const char* const kTextNames[TextCount];

    /// A lamp of type "none" with a new random ID.
    CLamp();
    CLamp(const CLamp& other);
    CLamp& operator=(const CLamp&) = default;
    /// Adds to what the lamp holds: missing elements keep their fields, log entries append.
    bool fromXml(const QString& text) override;
    QString toXml(bool autoFormatting, bool withDeclaration) const override;

    qint32 counter(ECounter counter) const { return m_counters[counter]; }
    void setCounter(ECounter counter, qint32 value) { m_counters[counter] = value; }
    const QString& text(EText text) const { return m_texts[text]; }
    void setText(EText text, const QString& value) { m_texts[text] = value; }
    QVector<CLampLog>& logEntries() { return m_logEntries; }
    const QVector<CLampLog>& logEntries() const { return m_logEntries; }

private:
    class CXmlReaderKit;
    QVector<CLampLog> m_logEntries;
    std::array<qint32, CounterCount> m_counters{};
    std::array<QString, TextCount> m_texts;
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibClientApi::CLamp)
