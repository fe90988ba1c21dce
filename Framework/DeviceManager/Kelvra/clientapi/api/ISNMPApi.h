#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QMap>
#include <QString>
#include <QVector>

namespace LibClientApi {

class CXmlConfigBase;

/// SNMP documents, text and entry table.
class ISNMPApi {
public:
    virtual ~ISNMPApi() = default;
    virtual LibKelvra::CResultCode snmpRequest4017(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode snmpRequest4016(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode snmpRequest4018(QString* text) = 0;
    virtual LibKelvra::CResultCode snmpRequest4021(const QString& text, QMap<qint32, QVector<qint32>>* table) = 0;
};

}  // namespace LibClientApi
