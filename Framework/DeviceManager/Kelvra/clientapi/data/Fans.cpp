/*
 * Converts two fan documents to XML and back. The device detail holds only integers and uses the
 * generic table-driven reader and writer; the closed control mixes doubles, integers and two
 * lists, so it has its own reader. That document's integers are written by unsignedText and read
 * by fromUnsignedText, which must stay a pair for negative values to survive. Its reader fills
 * both lists through addOnce, so repeated entries are dropped.
 */
#include "DeviceManager/Kelvra/clientapi/data/Fans.h"

#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

namespace LibClientApi {

namespace {

// The cast keeps the bit pattern, so a negative value is written as itself plus 2^32: -2 becomes
// "4294967294".
QString unsignedText(qint32 value) {
    return QString::number(quint32(value));
}

/// The 32-bit fields written unsigned read back as the same bit pattern: "4294967295" is -1.
qint32 fromUnsignedText(const QString& text) {
    bool ok = false;
    // Signed reading comes first, so that a text such as "-5" is also accepted as it stands.
    const qint32 signedValue = text.toInt(&ok);
    if (ok)
        return signedValue;
    // Reached for values above 2147483647, where "4294967294" becomes -2, and for text that is no
    // number, where toUInt gives 0.
    return qint32(text.toUInt());
}

// Keeps the order of first appearance: 3, 5, 3 leaves 3, 5.
void addOnce(QList<qint32>& list, qint32 value) {
    if (!list.contains(value))
        list.append(value);
}

}  // namespace

// Entry i names m_values[i], for reading and writing alike, so the order must match the field
// enum.
const char* const CFanDeviceDetail::kNames[FieldCount] = {
    "EvbId",        "StatusId",       "CriticalLow",    "WarningLow",      "WarningHigh",
    "CriticalHigh", "LowDutyPercent", "MidDutyPercent", "HighDutyPercent", "FanType"};

class CFanDeviceDetail::CXmlReaderKit : public CNamedIntegerReader {
public:
    explicit CXmlReaderKit(CFanDeviceDetail* target)
        : CNamedIntegerReader(kNames, target->m_values.data(), FieldCount) {}
};

bool CFanDeviceDetail::fromXml(const QString& text) {
    CXmlReaderKit kit(this);
    return parseXml(text, kit);
}

QString CFanDeviceDetail::toXml(bool autoFormatting, bool withDeclaration) const {
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::declaration(withDeclaration),
                         QStringLiteral("CFanDeviceDetails"));
    writer.integerElements(kNames, m_values.data(), FieldCount);
    return writer.finish();
}

const char* const CClosedFanControl::kNumberNames[NumberCount] = {
    "TargetValue",       "CoefficientP",     "CoefficientI", "CoefficientD",
    "MinimumCorrection", "CorrectionFactor", "CurrentValue"};

class CClosedFanControl::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CClosedFanControl* target) : target(target) {}

protected:
    bool onEnd(const QString& name) override {
        const int number = fieldIndex(kNumberNames, NumberCount, name);
        if (number >= 0)
            target->m_numbers[number] = text.toDouble();
        else if (name == QLatin1String("Index"))
            target->m_index = fromUnsignedText(text);
        else if (name == QLatin1String("TargetRelation"))
            target->m_targetRelation = fromUnsignedText(text);
        else if (name == QLatin1String("Target"))
            target->addTarget(fromUnsignedText(text));
        else if (name == QLatin1String("FanId"))
            target->addFanId(fromUnsignedText(text));
        return true;
    }

private:
    CClosedFanControl* target;
};

void CClosedFanControl::addTarget(qint32 value) {
    addOnce(m_targets, value);
}

void CClosedFanControl::addFanId(qint32 value) {
    addOnce(m_fanIds, value);
}

// The lists are not cleared first, so reading into a filled object merges new entries into those
// it already holds.
bool CClosedFanControl::fromXml(const QString& text) {
    CXmlReaderKit kit(this);
    return parseXml(text, kit);
}

QString CClosedFanControl::toXml(bool autoFormatting, bool withDeclaration) const {
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::declaration(withDeclaration),
                         QStringLiteral("CClosedFanControl"));
    writer.textElement(QStringLiteral("Index"), unsignedText(m_index));
    // The list element is written even when there are no targets, and its begin must be matched by
    // the end after the loop.
    writer.begin(QStringLiteral("TargetList"));
    for (qint32 target : m_targets)
        writer.textElement(QStringLiteral("Target"), unsignedText(target));
    writer.end();
    writer.textElement(QStringLiteral("TargetRelation"), unsignedText(m_targetRelation));
    for (int n = 0; n < NumberCount; ++n)
        writer.textElement(QLatin1String(kNumberNames[n]), generalText(m_numbers[n]));
    writer.begin(QStringLiteral("FanList"));
    for (qint32 id : m_fanIds)
        writer.textElement(QStringLiteral("FanId"), unsignedText(id));
    writer.end();
    return writer.finish();
}

}  // namespace LibClientApi
