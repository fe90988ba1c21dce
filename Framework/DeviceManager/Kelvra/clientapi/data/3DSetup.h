#pragma once

#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

#include <QMetaType>
#include <array>

namespace LibClientApi {

/// The projector's stereoscopic 3D timing set-up: fourteen integers, each in the element of its
/// name. A value without a lock (the rule of the base).
class C3DSetup : public CXmlConfigBase {
public:
    enum EField {
        SyncPolarity,
        FrameRateNM24Fps,
        FrameRateNM48Fps,
        FrameRateNM60Fps,
        DelaySec,
        DarkTimeUs24Fps,
        DarkTimeUs48Fps,
        DarkTimeUs60Fps,
        OutputDelayUs24Fps,
        OutputDelayUs48Fps,
        OutputDelayUs60Fps,
        PhaseDelayDeg24Fps,
        PhaseDelayDeg48Fps,
        PhaseDelayDeg60Fps,
        FieldCount
    };
    /// The element names, in field order.
    static const char* const kNames[FieldCount];

    bool fromXml(const QString& text) override;
    QString toXml(bool autoFormatting, bool withDeclaration) const override;

    qint32 value(EField field) const { return m_values[field]; }
    void setValue(EField field, qint32 value) { m_values[field] = value; }
    bool operator==(const C3DSetup& other) const { return m_values == other.m_values; }

private:
    class CXmlReaderKit;
    std::array<qint32, FieldCount> m_values{};
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibClientApi::C3DSetup)
