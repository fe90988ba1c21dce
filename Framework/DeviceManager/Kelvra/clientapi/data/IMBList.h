#pragma once

#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

#include <QMap>
#include <QMetaType>

namespace LibClientApi {

/// The projector's IMB devices: names by device identifier. A value without a lock (the rule
/// of the base).
class CIMBList : public CXmlConfigBase {
public:
    /// Adds to the devices held; an IMB element without its own identifier or name repeats the
    /// previous element's.
    bool fromXml(const QString& text) override;
    /// Always with the declaration.
    QString toXml(bool autoFormatting, bool withDeclaration) const override;
    virtual QMap<qint32, QString> getDevices() const { return m_devices; }
    virtual void setDevices(QMap<qint32, QString> devices) { m_devices = devices; }

private:
    class CXmlReaderKit;
    QMap<qint32, QString> m_devices;
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibClientApi::CIMBList)
