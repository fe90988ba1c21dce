#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

namespace LibClientApi {

/// The ILS set requests.
class IILSApi {
public:
    virtual ~IILSApi() = default;
    virtual LibKelvra::CResultCode ilsRequest1064(bool flag1, bool flag2) = 0;
    virtual LibKelvra::CResultCode ilsRequest1065(bool flag1, bool flag2) = 0;
    virtual LibKelvra::CResultCode ilsRequest1066(bool flag1, bool flag2) = 0;
    virtual LibKelvra::CResultCode ilsRequest1067(bool flag1, bool flag2) = 0;
    virtual LibKelvra::CResultCode ilsRequest1068() = 0;
    virtual LibKelvra::CResultCode ilsRequest1069() = 0;
    virtual LibKelvra::CResultCode ilsRequest1060(qint32 value) = 0;
    virtual LibKelvra::CResultCode ilsRequest1061(qint32 value) = 0;
    virtual LibKelvra::CResultCode ilsRequest1062(qint32 value) = 0;
    virtual LibKelvra::CResultCode ilsRequest1063(qint32 value) = 0;
};

}  // namespace LibClientApi
