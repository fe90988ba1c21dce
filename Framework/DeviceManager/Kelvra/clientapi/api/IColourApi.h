#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"
#include "DeviceManager/Kelvra/clientapi/data/ColourGamut.h"

#include <QString>

namespace LibClientApi {

class CXmlConfigBase;

/// Colour documents and the pushed colour gamuts.
class IColourApi {
public:
    virtual ~IColourApi() = default;
    virtual LibKelvra::CResultCode colourRequest4012(const QString& text, CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode colourRequest4013(const QString& text, CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode colourRequest4000(CXmlConfigBase* document, quint8 value) = 0;
    virtual LibKelvra::CResultCode colourRequest4001(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode colourRequest4022(const QString& text, CXmlConfigBase* document) = 0;
    /// A signal of the client.
    virtual void updateMcgd(CMcgd data) = 0;
    /// A signal of the client.
    virtual void updateTcgd(CTcgd data) = 0;
};

}  // namespace LibClientApi
