#pragma once

#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

#include <QMetaType>

namespace LibClientApi {

/// The projector's peak luminance for 2D and 3D presentation. A value without a lock (the rule
/// of the base).
class CLuminance : public CXmlConfigBase {
public:
    bool fromXml(const QString& text) override;
    QString toXml(bool autoFormatting, bool withDeclaration) const override;

    float peakLuminance2D() const { return m_peak2D; }
    void setPeakLuminance2D(float value) { m_peak2D = value; }
    float peakLuminance3D() const { return m_peak3D; }
    void setPeakLuminance3D(float value) { m_peak3D = value; }

private:
    class CXmlReaderKit;
    float m_peak2D = 0;
    float m_peak3D = 0;
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibClientApi::CLuminance)
