#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>

namespace LibClientApi {

class CXmlConfigBase;

/// The projector's users: one document read and three set requests.
class IUsersApi {
public:
    virtual ~IUsersApi() = default;
    /// `document` may be null: the request is sent and nothing is read.
    virtual LibKelvra::CResultCode usersCall1004(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode usersCall1000(const QString& first, const QString& second, qint32 value) = 0;
    virtual LibKelvra::CResultCode usersCall1005(const QString& first, const QString& second, const QString& third,
                                                 qint32 value) = 0;
    virtual LibKelvra::CResultCode usersCall1001(const QString& text) = 0;
};

}  // namespace LibClientApi
