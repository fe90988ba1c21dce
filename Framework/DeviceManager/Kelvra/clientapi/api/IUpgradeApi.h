#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"
#include "DeviceManager/Kelvra/clientapi/data/UpgradeDocuments.h"

#include <QString>

namespace LibClientApi {

/// Firmware upgrades: starting one, its status and the details of a package.
class IUpgradeApi {
public:
    virtual ~IUpgradeApi() = default;
    /// Waits 60000 ms.
    virtual LibKelvra::CResultCode upgradeRequest3500(const QString& package, qint32 value) = 0;
    /// `status` may be null.
    virtual LibKelvra::CResultCode getUpgradeStatus(CUpgradeStatusItems* status) = 0;
    /// `details` may be null; its components are replaced by the answer's.
    virtual LibKelvra::CResultCode getUpgradeDetails(const QString& package, CUpgradeDetails* details) = 0;
    virtual LibKelvra::CResultCode upgradeRequest3506() = 0;
    /// A signal of the client: the upgrade status that the projector pushed.
    virtual void updateUpgradeStatus(CUpgradeStatusItems upgradestatusItems) = 0;
};

}  // namespace LibClientApi
