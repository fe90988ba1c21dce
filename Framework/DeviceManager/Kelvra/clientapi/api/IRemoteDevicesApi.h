#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>

namespace LibClientApi {

class CXmlConfigBase;

/// Remote devices.
class IRemoteDevicesApi {
public:
    virtual ~IRemoteDevicesApi() = default;
    virtual LibKelvra::CResultCode remoteDevicesRequest3015(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode remoteDevicesRequest3016(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode remoteDevicesRequest3017(const QString& text) = 0;
};

}  // namespace LibClientApi
