/*
 * Abstract interface for two requests that report their outcome as a `CResultCode` value; it keeps
 * no state itself.
 */
#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>

namespace LibClientApi {

/// Atmos documents.
class IAtmosApi {
public:
    virtual ~IAtmosApi() = default;
    virtual LibKelvra::CResultCode atmosRequest1306(bool flag, const QString& address1, const QString& address2) = 0;
    virtual LibKelvra::CResultCode atmosRequest1307() = 0;
};

}  // namespace LibClientApi
