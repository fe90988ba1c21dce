#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

namespace LibClientApi {

/// The interrogator requests.
class IInterrogatorApi {
public:
    virtual ~IInterrogatorApi() = default;
    virtual LibKelvra::CResultCode interrogatorRequest1010(qint32 value) = 0;
    virtual LibKelvra::CResultCode interrogatorRequest1011() = 0;
};

}  // namespace LibClientApi
