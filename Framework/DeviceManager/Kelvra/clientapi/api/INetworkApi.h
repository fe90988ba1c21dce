#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

class QIODevice;

namespace LibClientApi {

class CXmlConfigBase;

/// The projector's network documents and the client's device.
class INetworkApi {
public:
    virtual ~INetworkApi() = default;
    /// Attaches the socket to the projector, or detaches with null.
    virtual void setIODevice(QIODevice* device) = 0;
    virtual LibKelvra::CResultCode networkRequest1090(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode networkRequest1091(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode networkRequest1092(CXmlConfigBase* document) = 0;
};

}  // namespace LibClientApi
