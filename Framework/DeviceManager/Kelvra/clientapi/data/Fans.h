#pragma once

#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

#include <QList>
#include <QMetaType>
#include <array>

namespace LibClientApi {

/// One fan with its thresholds and duty levels. A value without a lock (the rule of the base).
class CFanDeviceDetail : public CXmlConfigBase {
public:
    enum EField {
        EvbId,
        StatusId,
        CriticalLow,
        WarningLow,
        WarningHigh,
        CriticalHigh,
        LowDutyPercent,
        MidDutyPercent,
        HighDutyPercent,
        FanType,
        FieldCount
    };
    static const char* const kNames[FieldCount];

    bool fromXml(const QString& text) override;
    QString toXml(bool autoFormatting, bool withDeclaration) const override;

    qint32 value(EField field) const { return m_values[field]; }
    void setValue(EField field, qint32 value) { m_values[field] = value; }

private:
    class CXmlReaderKit;
    std::array<qint32, FieldCount> m_values{{-1, 0, -1, -1, 0, 0, 0, 0, 0, 0}};
};

/// One closed control loop driving a set of fans towards a target value. A value without a
/// lock (the rule of the base).
class CClosedFanControl : public CXmlConfigBase {
public:
    enum ENumber {
        TargetValue,
        CoefficientP,
        CoefficientI,
        CoefficientD,
        MinimumCorrection,
        CorrectionFactor,
        CurrentValue,
        NumberCount
    };
    static const char* const kNumberNames[NumberCount];

    bool fromXml(const QString& text) override;
    QString toXml(bool autoFormatting, bool withDeclaration) const override;

    qint32 index() const { return m_index; }
    void setIndex(qint32 value) { m_index = value; }
    qint32 targetRelation() const { return m_targetRelation; }
    void setTargetRelation(qint32 value) { m_targetRelation = value; }
    double number(ENumber number) const { return m_numbers[number]; }
    void setNumber(ENumber number, double value) { m_numbers[number] = value; }
    /// Without duplicates, in the order first met.
    const QList<qint32>& targets() const { return m_targets; }
    void addTarget(qint32 value);
    const QList<qint32>& fanIds() const { return m_fanIds; }
    void addFanId(qint32 value);

private:
    class CXmlReaderKit;
    qint32 m_index = 0;
    std::array<double, NumberCount> m_numbers{{0, 0, 0, 0, 0, 1.0, 0}};
    qint32 m_targetRelation = 0;
    QList<qint32> m_targets;
    QList<qint32> m_fanIds;
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibClientApi::CFanDeviceDetail)
Q_DECLARE_METATYPE(LibClientApi::CClosedFanControl)
