#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>

namespace LibClientApi {

/// The two marriage requests.
class IMarriageApi {
public:
    virtual ~IMarriageApi() = default;
    virtual LibKelvra::CResultCode marriageRequest1210(const QString& first, const QString& second) = 0;
    virtual LibKelvra::CResultCode marriageRequest1211() = 0;
};

}  // namespace LibClientApi
