#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"
#include "DeviceManager/Kelvra/clientapi/data/LmDevInfo.h"

#include <QMap>
#include <QString>
#include <QVector>

namespace LibClientApi {

class CXmlConfigBase;

/// The laser modules of the laser bank.
class ILaserBankApi {
public:
    virtual ~ILaserBankApi() = default;
    virtual LibKelvra::CResultCode laserBankRequest3061(const QString& address, const QString& text1,
                                                        const QString& text2) = 0;
    virtual LibKelvra::CResultCode laserBankRequest3062(const QString& text) = 0;
    virtual LibKelvra::CResultCode getLmDeviceList(QVector<CLmDevInfo>* devices) = 0;
    virtual LibKelvra::CResultCode laserBankRequest3066(const QString& text1, const QString& text2,
                                                        CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode laserBankRequest3078(QMap<QString, int>* values) = 0;
    virtual LibKelvra::CResultCode setLmDeviceRackPosition(const QString& mac, qint32 value) = 0;
    virtual LibKelvra::CResultCode setLmDeviceName(const QString& mac, const QString& text) = 0;
    virtual LibKelvra::CResultCode getLowerLimits(qint32* value1, qint32* value2, qint32* value3) = 0;
    virtual LibKelvra::CResultCode laserBankRequest3070(QString* text) = 0;
    virtual LibKelvra::CResultCode setLmDeviceEnabled(const QString& mac, quint8 value) = 0;
    virtual LibKelvra::CResultCode laserBankRequest3077(const QString& text, CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode laserBankRequest3080(CXmlConfigBase* document) = 0;
};

}  // namespace LibClientApi
