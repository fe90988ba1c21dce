#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>

namespace LibClientApi {

/// Playback control.
class IPlaybackApi {
public:
    virtual ~IPlaybackApi() = default;
    virtual LibKelvra::CResultCode playbackRequest63() = 0;
    virtual LibKelvra::CResultCode playbackRequest64() = 0;
    virtual LibKelvra::CResultCode playbackRequest65() = 0;
    virtual LibKelvra::CResultCode playbackRequest66(quint64 value) = 0;
    virtual LibKelvra::CResultCode playbackRequest111() = 0;
    virtual LibKelvra::CResultCode playbackRequest110(bool flag) = 0;
    virtual LibKelvra::CResultCode playbackRequest61(const QString& text, qint32 value) = 0;
    virtual LibKelvra::CResultCode playbackRequest69() = 0;
};

}  // namespace LibClientApi
