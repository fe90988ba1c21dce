#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>
#include <QStringList>

namespace LibClientApi {

/// Lens texts.
class ILensApi {
public:
    virtual ~ILensApi() = default;
    virtual LibKelvra::CResultCode lensRequest3030(QStringList* texts) = 0;
    virtual LibKelvra::CResultCode lensRequest3031(const QString& text1, const QString& text2) = 0;
};

}  // namespace LibClientApi
