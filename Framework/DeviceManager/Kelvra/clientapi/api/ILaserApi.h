#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"
#include "DeviceManager/Kelvra/clientapi/data/StatusList.h"

#include <QString>

namespace LibClientApi {

class CXmlConfigBase;

/// Laser documents and status.
class ILaserApi {
public:
    virtual ~ILaserApi() = default;
    virtual LibKelvra::CResultCode laserRequest4210(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode laserRequest4211(const QString& text, LibKelvra::CStatusList* list) = 0;
    virtual LibKelvra::CResultCode laserRequest4212(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode laserRequest4200(const QString& text, CXmlConfigBase* document, bool flag) = 0;
    virtual LibKelvra::CResultCode laserRequest4201(CXmlConfigBase* document, bool flag) = 0;
    virtual LibKelvra::CResultCode laserRequest4213(const QString& text) = 0;
    virtual LibKelvra::CResultCode laserRequest4214(const QString& text, CXmlConfigBase* document, bool flag) = 0;
    virtual LibKelvra::CResultCode laserRequest4215(CXmlConfigBase* document, bool flag) = 0;
    virtual LibKelvra::CResultCode laserRequest4202() = 0;
    virtual LibKelvra::CResultCode laserRequest4203(const QString& text, bool flag) = 0;
    virtual LibKelvra::CResultCode laserRequest4204(const QString& text) = 0;
};

}  // namespace LibClientApi
