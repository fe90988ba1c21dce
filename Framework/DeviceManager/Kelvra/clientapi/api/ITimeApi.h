/*
 * Abstract interface for clock and time requests: each call returns a CResultCode, while documents
 * and date-times are passed by pointer so that one call can deal with several values. It keeps no
 * state of its own.
 */
#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QDateTime>
#include <QString>

namespace LibClientApi {

class CXmlConfigBase;

/// The projector's clock and time documents.
class ITimeApi {
public:
    virtual ~ITimeApi() = default;
    virtual LibKelvra::CResultCode timeRequest1111(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode timeRequest1110(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode timeRequest1114(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode timeRequest1113(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode timeRequest1115(qint64 value) = 0;
    // Three separate objects are needed because the return value is taken by the result code.
    virtual LibKelvra::CResultCode timeRequest1112(QDateTime* first, QDateTime* second, QDateTime* third) = 0;
    virtual LibKelvra::CResultCode timeRequest1116(const QString& address) = 0;
    virtual LibKelvra::CResultCode timeRequest1117() = 0;
};

}  // namespace LibClientApi
