#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace LibKelvra {

/// One numbered status item of the projector. A value without a lock: one thread at a time
/// uses one object; copies travel between threads.
class CStatusItem {
public:
    /// Value kinds of `type`; any other code holds no value.
    enum EType { Int = 0, String = 1, Bool = 2, Long = 3, Double = 4, Float = 5, None = 255 };

    /// The clock of the items' timestamps (UTC); set before other threads make items.
    using Clock = QDateTime (*)();
    static void setClock(Clock clock);
    static QDateTime now();

    CStatusItem();
    CStatusItem(const CStatusItem&) = default;
    virtual ~CStatusItem();
    virtual CStatusItem& operator=(const CStatusItem& other);
    virtual bool operator==(const CStatusItem& other) const;
    virtual bool operator!=(const CStatusItem& other) const;
    /// The id is not -1.
    virtual bool isValid() const;
    /// Reads an item document; false when it does not parse (the item unchanged) or its root
    /// has no children.
    virtual bool fromXml(const QString& text);
    virtual QString toXml() const;
    virtual QString toStatusXml() const;
    virtual bool readXmlFile(const QString& path, const QString& backupPath, bool logParseFailure);
    virtual bool writeXmlFile(const QString& path, const QString& backupPath) const;

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    int alarmState() const { return m_alarmState; }
    void setAlarmState(int state) { m_alarmState = state; }
    QVariant value() const { return m_value; }
    void setValue(const QVariant& value) { m_value = value; }
    bool valueBool() const { return m_value.toBool(); }
    int valueInt() const { return m_value.toInt(); }
    QString valueString() const { return m_value.toString(); }
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    int category() const { return m_category; }
    void setCategory(int category) { m_category = category; }
    const QDateTime& timestamp() const { return m_timestamp; }
    void setTimestamp(const QDateTime& timestamp) { m_timestamp = timestamp; }

    /// The timestamp's text form.
    static const char* const kTimestampFormat;

private:
    QString valueText(bool boolWords) const;

    int m_id = -1;
    int m_alarmState = 0;
    QVariant m_value;
    int m_type = None;
    QString m_name;
    int m_category = -1;
    QDateTime m_timestamp;
};

/// Makes a text safe inside an element: &, <, > and " become entities, control characters
/// that XML does not allow are dropped.
QString xmlSafeText(const QString& text);

}  // namespace LibKelvra

Q_DECLARE_METATYPE(LibKelvra::CStatusItem)
