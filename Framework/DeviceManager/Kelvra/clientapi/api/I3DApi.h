#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"
#include "DeviceManager/Kelvra/clientapi/data/3DSetup.h"

#include <QString>
#include <QStringList>

namespace LibClientApi {

class CXmlConfigBase;

/// 3D settings and documents, and the pushed 3D set-up.
class I3DApi {
public:
    virtual ~I3DApi() = default;
    virtual LibKelvra::CResultCode getSupported3DSettings(QStringList* frameRates, QStringList* syncPolarities) = 0;
    virtual LibKelvra::CResultCode threeDRequest1032(const QString& text, CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode threeDRequest4002(CXmlConfigBase* document) = 0;
    /// A signal of the client.
    virtual void update3DSetup(C3DSetup data) = 0;
};

}  // namespace LibClientApi
