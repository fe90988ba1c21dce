#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>

namespace LibClientApi {

class CXmlConfigBase;

/// Rental-mode texts and documents.
class IRentalModeApi {
public:
    virtual ~IRentalModeApi() = default;
    virtual LibKelvra::CResultCode rentalModeRequest1220(const QString& text) = 0;
    virtual LibKelvra::CResultCode rentalModeRequest1221(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode rentalModeRequest1222(const QString& text) = 0;
    virtual LibKelvra::CResultCode rentalModeRequest1223(const QString& text) = 0;
    virtual LibKelvra::CResultCode rentalModeRequest1224(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode rentalModeRequest1225(CXmlConfigBase* document) = 0;
};

}  // namespace LibClientApi
