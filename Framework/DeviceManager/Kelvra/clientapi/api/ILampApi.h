#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"
#include "DeviceManager/Kelvra/clientapi/data/Lamp.h"

#include <QString>

namespace LibClientApi {

class CXmlConfigBase;

/// Lamp documents, the lamp set requests and the pushed lamp changes.
class ILampApi {
public:
    virtual ~ILampApi() = default;
    virtual LibKelvra::CResultCode lampRequest3001(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode lampRequest3011(const QString& text1, qint32 value, const QString& text2) = 0;
    virtual LibKelvra::CResultCode lampRequest3005(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode lampRequest3003(QString first, QString second, QString third, qint32 value1,
                                                   qint32 value2) = 0;
    virtual LibKelvra::CResultCode lampRequest3013(QString first, QString second) = 0;
    virtual LibKelvra::CResultCode lampRequest3018(const QString& text, CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode lampRequest3019(QString* text) = 0;
    virtual LibKelvra::CResultCode lampRequest3007(qint32 value1, qint32 value2) = 0;
    virtual LibKelvra::CResultCode lampRequest3007() = 0;
    virtual LibKelvra::CResultCode lampRequest3006(quint8 value) = 0;
    virtual LibKelvra::CResultCode lampRequest1040(bool flag) = 0;
    virtual LibKelvra::CResultCode lampRequest1041() = 0;
    virtual LibKelvra::CResultCode lampRequest1045(bool flag1, bool flag2) = 0;
    virtual LibKelvra::CResultCode lampRequest1046(bool flag1, bool flag2) = 0;
    virtual LibKelvra::CResultCode lampRequest1047(bool flag1, bool flag2) = 0;
    virtual LibKelvra::CResultCode lampRequest1042(qint32 value) = 0;
    virtual LibKelvra::CResultCode lampRequest1043(qint32 value) = 0;
    virtual LibKelvra::CResultCode lampRequest1044(qint32 value) = 0;
    /// A signal of the client.
    virtual void updateLampChange(CLamp newlamp) = 0;
};

}  // namespace LibClientApi
