#pragma once

#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

#include <QMap>
#include <QMetaType>
#include <array>

namespace LibClientApi {

/// The description of one laser module. A value without a lock (the rule of the base).
class CLmDevInfo : public CXmlConfigBase {
public:
    enum EText { MAC, IP, Name, Type, SerialNumber, MainVersion, BootVersion, TextCount };
    enum EDrive { RedDrvStr, GreenDrvStr, BlueDrvStr, DriveCount };
    static const char* const kTextNames[TextCount];
    static const char* const kDriveNames[DriveCount];

    explicit CLmDevInfo(const QString& mac = QStringLiteral("Unknown"));
    /// A failure writes two error lines: the reader's and this one's.
    bool fromXml(const QString& text) override;
    /// Always with the declaration; texts only when not empty, numbers only when reported.
    QString toXml(bool autoFormatting, bool withDeclaration) const override;

    /// Names of the detection states 0 to 4.
    static const QMap<qint32, QString>& detectionStateNames();

    const QString& text(EText text) const { return m_texts[text]; }
    void setText(EText text, const QString& value) { m_texts[text] = value; }
    float drive(EDrive drive) const { return m_drives[drive]; }
    void setDrive(EDrive drive, float value) { m_drives[drive] = value; }
    quint32 rackPosition() const { return m_rackPosition; }
    void setRackPosition(quint32 value) { m_rackPosition = value; }
    qint32 enabled() const { return m_enabled; }
    void setEnabled(qint32 value) { m_enabled = value; }
    qint32 manualDetected() const { return m_manualDetected; }
    void setManualDetected(qint32 value) { m_manualDetected = value; }
    qint32 lbmDevDetAndEnaSts() const { return m_lbmDevDetAndEnaSts; }
    void setLbmDevDetAndEnaSts(qint32 value) { m_lbmDevDetAndEnaSts = value; }

private:
    class CXmlReaderKit;
    std::array<QString, TextCount> m_texts;
    quint32 m_rackPosition = 0;
    qint32 m_enabled = -1;         // -1: not reported
    qint32 m_manualDetected = -1;  // -1: not reported
    std::array<float, DriveCount> m_drives{{-1.0f, -1.0f, -1.0f}};
    qint32 m_lbmDevDetAndEnaSts = 0;
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibClientApi::CLmDevInfo)
