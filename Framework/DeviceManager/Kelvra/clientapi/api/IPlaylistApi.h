#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

#include <QString>

namespace LibClientApi {

class CXmlConfigBase;

/// Playlists.
class IPlaylistApi {
public:
    virtual ~IPlaylistApi() = default;
    virtual LibKelvra::CResultCode playlistRequest148(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode playlistRequest43(const QString& text, CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode playlistRequest44(CXmlConfigBase* document, bool flag) = 0;
    virtual LibKelvra::CResultCode playlistRequest42(const QString& text) = 0;
};

}  // namespace LibClientApi
