#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QPair>

namespace LibClientApi {

/// Error-correction settings by channel.
class IEccApi {
public:
    virtual ~IEccApi() = default;
    virtual LibKelvra::CResultCode eccRequest4025(quint8 value1, quint8 value2, quint8 value3) = 0;
    virtual LibKelvra::CResultCode eccRequest4026(quint8 value1, quint16 value2, qint16 value3, qint16 value4) = 0;
    virtual LibKelvra::CResultCode eccRequest4027(quint8 value, QPair<qint16, qint16>* pair1,
                                                  QPair<qint16, qint16>* pair2, QPair<qint16, qint16>* pair3) = 0;
    virtual LibKelvra::CResultCode eccRequest4035(quint8 value1, qint32* value2) = 0;
    virtual LibKelvra::CResultCode eccRequest4028(quint8 value1, quint8 value2) = 0;
};

}  // namespace LibClientApi
