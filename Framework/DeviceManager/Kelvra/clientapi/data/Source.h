#pragma once

#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

#include <QByteArray>
#include <QMetaType>

namespace LibClientApi {

/// The geometry of an input source. A value without a lock (the rule of the base).
class CSource : public CXmlConfigBase {
public:
    bool fromXml(const QString& text) override;
    QString toXml(bool autoFormatting, bool withDeclaration) const override;
    virtual void setResY(qint32 value) { m_resY = value; }
    virtual void setResX(qint32 value) { m_resX = value; }
    virtual void setOffsetX(qint32 value) { m_offsetX = value; }
    virtual void setOffsetY(qint32 value) { m_offsetY = value; }
    virtual bool operator==(const CSource& other) const;
    /// Reads the 10-byte image: four little-endian 16-bit numbers and the aspect ratio with 13
    /// fraction bits, rounded to two decimals. Another length changes nothing; always true.
    virtual bool fromBinary(const QByteArray& bytes);
    /// Differs when an integer differs, or the aspect ratios differ while this one is a number.
    virtual bool operator!=(CSource other) const;
    /// ResX and ResY are both 0.
    virtual bool isEmpty() const;

    qint32 resX() const { return m_resX; }
    qint32 resY() const { return m_resY; }
    qint32 offsetX() const { return m_offsetX; }
    qint32 offsetY() const { return m_offsetY; }
    float aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(float value) { m_aspectRatio = value; }

private:
    class CXmlReaderKit;
    qint32 m_resX = 0;
    qint32 m_resY = 0;
    qint32 m_offsetX = 0;
    qint32 m_offsetY = 0;
    float m_aspectRatio = 0;
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibClientApi::CSource)
