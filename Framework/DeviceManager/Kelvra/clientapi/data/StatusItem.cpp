/*
 * Implements a single status item: its XML reading and writing, its comparison and the clock
 * behind its timestamps. The type code steers the conversion of the value in both directions, so
 * it has to be known before the value is read. Two XML forms are written: toXml makes the one that
 * fromXml takes back and that the file methods use, and toStatusXml makes a shorter one with words
 * for types and booleans. Text passes through xmlSafeText before it is put between the tags.
 */
#include "DeviceManager/Kelvra/clientapi/data/StatusItem.h"

#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"
#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"
#include "DeviceManager/Kelvra/clientapi/XmlEntities.h"

#include <QDomDocument>
#include <QLocale>
#include <atomic>

namespace LibKelvra {

namespace {

QDateTime systemNow() {
    return QDateTime::currentDateTimeUtc();
}

// Shared by all items. It is atomic so that a thread calling now() during setClock gets either the
// old or the new function.
std::atomic<CStatusItem::Clock> g_clock{&systemNow};

// Clears ok on a non-digit but never sets it, so one flag can collect several calls; the result
// means something only while ok is still true. The caller must make sure that both positions
// exist.
int twoDigits(const QStringRef& text, int at, bool& ok) {
    const QChar a = text.at(at), b = text.at(at + 1);
    ok = ok && a.isDigit() && b.isDigit();
    return (a.unicode() - '0') * 10 + (b.unicode() - '0');
}

/// Reads a timestamp in the form the items write (UTC, English names). Qt's general format
/// parser takes most of a status list's reading time, so the usual form is read here and
/// anything else is left to it.
QDateTime readTimestamp(const QString& text) {
    // Monday comes first to match QDate::dayOfWeek, which counts from 1 for Monday to 7 for
    // Sunday.
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char(' '));
    // The usual form looks like "Mon Jan 1 00:00:00.000 2024". The size tests must come first,
    // because the code below indexes into the 12 characters of the time. A day with a leading zero
    // is left to the general parser, as the written form has none.
    if (parts.size() == 5 && parts[3].size() == 12 && parts[4].size() == 4 && !parts[2].startsWith(QLatin1Char('0')) &&
        parts[2].size() <= 2) {
        // Stays 0 when no name matches, which makes ok false below.
        int month = 0;
        for (int m = 0; m < 12 && month == 0; ++m)
            if (parts[1] == QLatin1String(kMonths[m]))
                month = m + 1;
        bool ok = month != 0 && parts[3].at(2) == QLatin1Char(':') && parts[3].at(5) == QLatin1Char(':') &&
                  parts[3].at(8) == QLatin1Char('.');
        bool dayOk = false, yearOk = false, msOk = false;
        const int day = parts[2].toInt(&dayOk);
        const int year = parts[4].toInt(&yearOk);
        const int ms = parts[3].mid(9, 3).toInt(&msOk);
        const int hour = twoDigits(parts[3], 0, ok), minute = twoDigits(parts[3], 3, ok),
                  second = twoDigits(parts[3], 6, ok);
        const QDate date(year, month, day);
        const QTime time(hour, minute, second, ms);
        // The date must be known to be valid before the weekday lookup, since dayOfWeek is 0 for
        // an invalid date and would index before the table. A weekday that does not fit the date
        // also goes to the general parser.
        if (ok && dayOk && yearOk && msOk && date.isValid() && time.isValid() &&
            parts[0] == QLatin1String(kDays[date.dayOfWeek() - 1]))
            return QDateTime(date, time, Qt::UTC);
    }
    QDateTime parsed = QLocale::c().toDateTime(text, QLatin1String(CStatusItem::kTimestampFormat));
    // Only relabels the parsed time and does not shift it: 12:00 stays 12:00, now as UTC.
    parsed.setTimeSpec(Qt::UTC);  // written in UTC
    return parsed;
}

}  // namespace

const char* const CStatusItem::kTimestampFormat = "ddd MMM d hh:mm:ss.zzz yyyy";

void CStatusItem::setClock(Clock clock) {
    // A null clock brings back the system time, so now() has a function to call.
    g_clock.store(clock ? clock : &systemNow);
}

QDateTime CStatusItem::now() {
    return g_clock.load()();
}

QString xmlSafeText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        // A valid surrogate pair is copied whole, and the extra step of i skips its second half.
        // This test must precede the next one, which would drop both halves as lone surrogates.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) {
            // a lone surrogate or a non-character no XML reader takes back: dropped
        } else if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("&quot;");
        else if (u >= 0x20 || u == 0x09 || u == 0x0A || u == 0x0D)
            out += c;
        // U+0000 to U+001F apart from tab, line feed and carriage return are dropped
    }
    return out;
}

// A new item carries its creation time until a setter, an assignment or fromXml replaces it.
CStatusItem::CStatusItem() : m_timestamp(now()) {}

CStatusItem::~CStatusItem() = default;

CStatusItem& CStatusItem::operator=(const CStatusItem& other) {
    m_id = other.m_id;
    m_alarmState = other.m_alarmState;
    m_value = other.m_value;
    m_type = other.m_type;
    m_name = other.m_name;
    m_category = other.m_category;
    m_timestamp = other.m_timestamp;
    return *this;
}

bool CStatusItem::operator==(const CStatusItem& other) const {
    // The timestamp counts too, so two items with the same value but different times are unequal.
    return m_timestamp == other.m_timestamp && m_value == other.m_value && m_alarmState == other.m_alarmState &&
           m_name == other.m_name && m_type == other.m_type && m_category == other.m_category && m_id == other.m_id;
}

bool CStatusItem::operator!=(const CStatusItem& other) const {
    return !(*this == other);
}

bool CStatusItem::isValid() const {
    return m_id != -1;
}

bool CStatusItem::fromXml(const QString& text) {
    // These checks look at the raw text and must run before the DOM is built, so that text with
    // entity declarations or too deep nesting never reaches the parser.
    if (declaresXmlEntity(text) || !LibClientApi::xmlNestingWithin(text))
        return false;
    QDomDocument document;
    if (!document.setContent(text, false))
        return false;
    const QDomElement root = document.documentElement();
    QDateTime remembered;
    bool anyChild = false;
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        anyChild = true;
        const QDomNode first = node.firstChild();
        // Only a leading text node counts. An empty element gives an empty string, which the
        // integer fields read as 0.
        const QString value = first.isText() ? first.nodeValue() : QString();
        const QString name = node.nodeName();
        if (name == QLatin1String("id")) {
            m_id = value.toInt();
        } else if (name == QLatin1String("type")) {
            m_type = value.toInt();
        } else if (name == QLatin1String("timestamp")) {
            m_timestamp = readTimestamp(value);
            remembered = m_timestamp;
        } else if (name == QLatin1String("value")) {
            bool known = true;
            // Converts by the type held at this moment, so the type element has to come before the
            // value, as toXml writes it. Without one, the item's previous type applies. With an
            // unlisted code such as None, the stored value stays as it was.
            switch (m_type) {
            case Int: m_value = value.toInt(); break;
            case String: m_value = value; break;
            case Bool: m_value = value.toInt() != 0; break;
            case Long: m_value = value.toLongLong(); break;
            case Double: m_value = value.toDouble(); break;
            case Float: m_value = value.toFloat(); break;
            default: known = false; break;
            }
            if (known)
                m_timestamp = now();
            // A timestamp already read from this document wins over the current time set just
            // above.
            if (remembered.isValid())
                m_timestamp = remembered;
        } else if (name == QLatin1String("alarmstate")) {
            const int state = value.toInt();
            // State 4 is not stored and the earlier state stays, yet the timestamp is renewed
            // below. toXml writes the timestamp after this element, so its own output ends with
            // the written time.
            if (state != 4)
                m_alarmState = state;
            m_timestamp = now();
        } else if (name == QLatin1String("name")) {
            m_name = value;
        } else if (name == QLatin1String("category")) {
            m_category = value.toInt();
        }
    }
    // Any child node is enough, even one whose name matched nothing.
    return anyChild;
}

QString CStatusItem::valueText(bool boolWords) const {
    switch (m_type) {
    case Int: return QString::number(m_value.toInt());
    case String: return xmlSafeText(m_value.toString());
    case Bool:
        // The words are for toStatusXml only. fromXml reads a Bool through toInt, where "true"
        // would turn into 0, so toXml asks for digits.
        if (boolWords)
            return m_value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return m_value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Long: return QString::number(m_value.toLongLong());
    case Double: return LibClientApi::generalText(m_value.toDouble());
    case Float: return LibClientApi::generalText(double(m_value.toFloat()));
    default: return QString();
    }
}

// The strings go into a single arg call, which replaces all markers in one pass. With chained
// calls, a name containing "%5" would be taken for a marker and filled with the value.
QString CStatusItem::toXml() const {
    // The name is escaped like a text value, so a name holding "<" or "&" reads back.
    return QStringLiteral(
               "<StatusItem>\n <id>%1</id>\n<type>%2</type>\n<alarmstate>%3</alarmstate>\n<name>%4</name>\n"
               "<value>%5</value>\n<category>%6</category>\n<timestamp>%7</timestamp>\n</StatusItem>")
        .arg(QString::number(m_id), QString::number(m_type), QString::number(m_alarmState), xmlSafeText(m_name),
             valueText(false), QString::number(m_category),
             QLocale::c().toString(m_timestamp, QLatin1String(kTimestampFormat)));
}

QString CStatusItem::toStatusXml() const {
    static const char* const kTypeNames[] = {"INT", "STRING", "BOOL", "LONG", "DOUBLE", "FLOAT"};
    // The range test guards the table index; None, which is 255, gives an empty type name. fromXml
    // could not recover these words, since toInt turns "BOOL" into 0.
    const QString typeName = m_type >= 0 && m_type <= Float ? QLatin1String(kTypeNames[m_type]) : QString();
    return QStringLiteral(
               "<status>\n <id>%1</id>\n<name>%2</name>\n<value>%3</value>\n<type>%4</type>\n"
               "<alarmstate>%5</alarmstate>\n</status>")
        .arg(QString::number(m_id), xmlSafeText(m_name), valueText(true), typeName, QString::number(m_alarmState));
}

bool CStatusItem::readXmlFile(const QString& path, const QString& backupPath, bool logParseFailure) {
    // The parse step goes through fromXml, so file contents meet the same entity and nesting
    // checks as any other text.
    return LibClientApi::readXmlFileWithBackup(
        path, backupPath, logParseFailure, [this](const QString& text) { return fromXml(text); },
        "LibKelvra::CStatusItem::readXmlFile", nullptr, nullptr);
}

bool CStatusItem::writeXmlFile(const QString& path, const QString& backupPath) const {
    return LibClientApi::writeXmlFileWithBackup(path, backupPath, toXml(), "LibKelvra::CStatusItem::writeXmlFile");
}

}  // namespace LibKelvra
