#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>

namespace LibClientApi {

/// The projector's backup and restore requests.
class IBackupRestoreApi {
public:
    virtual ~IBackupRestoreApi() = default;
    virtual LibKelvra::CResultCode backupRequest1012(quint64 value, bool flag) = 0;
    virtual LibKelvra::CResultCode backupRequest1013(const QString& text) = 0;
    virtual LibKelvra::CResultCode backupRequest1014(const QString& text, quint64 value) = 0;
    /// `value` may be null.
    virtual LibKelvra::CResultCode backupRequest1015(const QString& text, qint64* value) = 0;
    virtual LibKelvra::CResultCode backupRequest2200(const QString& text) = 0;
    /// All four outputs are required (130 without sending otherwise); an answer of another shape
    /// gives 100 and changes none of them.
    virtual LibKelvra::CResultCode backupRequest2201(bool flag, const QString& text, bool* firstFlag, bool* secondFlag,
                                                     QString* firstText, QString* secondText) = 0;
};

}  // namespace LibClientApi
