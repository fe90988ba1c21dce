#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QMap>
#include <QString>

namespace LibClientApi {

/// Preference documents and texts.
class IPreferenceApi {
public:
    virtual ~IPreferenceApi() = default;
    virtual LibKelvra::CResultCode preferenceRequest4007(qint32 value, const QString& text) = 0;
    virtual LibKelvra::CResultCode preferenceRequest4006(qint32 value1, qint32 value2) = 0;
    virtual LibKelvra::CResultCode preferenceRequest1139(qint32 value) = 0;
    virtual LibKelvra::CResultCode preferenceRequest1140(qint32* value) = 0;
    virtual LibKelvra::CResultCode preferenceRequest1141(QMap<int, QString>* names) = 0;
    virtual LibKelvra::CResultCode preferenceRequest4216(bool flag) = 0;
    virtual LibKelvra::CResultCode preferenceRequest4217(const QString& text) = 0;
    virtual LibKelvra::CResultCode preferenceRequest4218(qint32 value) = 0;
};

}  // namespace LibClientApi
