#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>

namespace LibClientApi {

class CXmlConfigBase;

/// Channel documents.
class IChannelApi {
public:
    virtual ~IChannelApi() = default;
    virtual LibKelvra::CResultCode channelRequest220(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode channelRequest221(const QString& text, CXmlConfigBase* document, bool flag) = 0;
    virtual LibKelvra::CResultCode channelRequest222(const QString& text, CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode channelRequest223(const QString& text, quint32 value) = 0;
};

}  // namespace LibClientApi
