#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>

namespace LibClientApi {

class CXmlConfigBase;

/// Audio documents and settings.
class IAudioApi {
public:
    virtual ~IAudioApi() = default;
    virtual LibKelvra::CResultCode audioRequest2104(const QString& text, CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode audioRequest2105(const QString& text, CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode audioRequest2102(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode audioRequest2103(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode audioRequest2106(quint8 value) = 0;
    virtual LibKelvra::CResultCode audioRequest2100(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode audioRequest2101(CXmlConfigBase* document) = 0;
};

}  // namespace LibClientApi
