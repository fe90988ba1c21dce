#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>
#include <QStringList>

namespace LibClientApi {

class CXmlConfigBase;

/// Content on the projector's storage.
class IContentApi {
public:
    virtual ~IContentApi() = default;
    virtual LibKelvra::CResultCode contentRequest41(qint32 value, CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode contentRequest45() = 0;
    virtual LibKelvra::CResultCode contentRequest42(const QString& text) = 0;
    virtual LibKelvra::CResultCode contentRequest58(const QString& text, CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode contentRequest60(const QString& id, CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode contentRequest136(const QString& text, bool* flag) = 0;
    virtual LibKelvra::CResultCode contentRequest135(const QString& text, bool* flag) = 0;
    virtual LibKelvra::CResultCode contentRequest62(const QString& text, qint32* value) = 0;
    virtual LibKelvra::CResultCode contentRequest48(const QStringList& texts) = 0;
    virtual LibKelvra::CResultCode contentRequest49(const QStringList& texts) = 0;
    virtual LibKelvra::CResultCode contentRequest50(const QString& text) = 0;
    virtual LibKelvra::CResultCode contentRequest51() = 0;
    virtual LibKelvra::CResultCode contentRequest50() = 0;
    virtual LibKelvra::CResultCode contentRequest144() = 0;
    virtual LibKelvra::CResultCode contentRequest170() = 0;
    virtual LibKelvra::CResultCode contentRequest171() = 0;
    virtual LibKelvra::CResultCode contentRequest172(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode contentRequest173() = 0;
};

}  // namespace LibClientApi
