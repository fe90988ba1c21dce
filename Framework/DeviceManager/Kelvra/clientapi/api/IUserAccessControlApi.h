#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>

namespace LibClientApi {

/// Logging in to the projector and the two further access requests.
class IUserAccessControlApi {
public:
    virtual ~IUserAccessControlApi() = default;
    /// Its request and frame follow the client's protocol version. `answer` may be null.
    virtual LibKelvra::CResultCode login(const QString& user, const QString& password, qint32* answer = nullptr) = 0;
    virtual LibKelvra::CResultCode accessCall1003() = 0;
    /// `answer` (may be null) is 0 unless the projector answered with a number.
    virtual LibKelvra::CResultCode accessCall1006(const QString& first, const QString& second,
                                                  qint32* answer = nullptr) = 0;
};

}  // namespace LibClientApi
