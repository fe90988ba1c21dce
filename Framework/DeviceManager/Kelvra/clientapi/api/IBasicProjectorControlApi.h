#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>

namespace LibClientApi {

/// The projector's basic set requests: power, shutter and the serial command texts it pushes.
class IBasicProjectorControlApi {
public:
    virtual ~IBasicProjectorControlApi() = default;
    /// Waits 30000 ms for its answer.
    virtual LibKelvra::CResultCode basicControlRequest30(bool flag) = 0;
    virtual LibKelvra::CResultCode setLampPower(bool on) = 0;
    virtual LibKelvra::CResultCode setShutter(bool closed) = 0;
    virtual LibKelvra::CResultCode basicControlRequest1029() = 0;
    virtual LibKelvra::CResultCode basicControlRequest1036(const QString& text) = 0;
    /// A signal of the client: a serial command text that the projector pushed.
    virtual void updateSerialApiMsg(QString stMessage) = 0;
};

}  // namespace LibClientApi
