#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>

namespace LibClientApi {

class CXmlConfigBase;

/// Luminance documents and the luminance text.
class ILuminanceApi {
public:
    virtual ~ILuminanceApi() = default;
    virtual LibKelvra::CResultCode luminanceRequest4019(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode luminanceRequest4020(const QString& text, CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode luminanceRequest8054(QString* text) = 0;
};

}  // namespace LibClientApi
