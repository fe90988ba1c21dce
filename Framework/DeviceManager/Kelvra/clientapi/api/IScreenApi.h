#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"
#include "DeviceManager/Kelvra/clientapi/data/ScreenFileSetup.h"

#include <QString>

namespace LibClientApi {

/// Screen-file set-ups and screen documents.
class IScreenApi {
public:
    virtual ~IScreenApi() = default;
    /// `setup` may be null; it changes only when the answer carries a document.
    virtual LibKelvra::CResultCode getScreenFileSetup(const QString& name, CScreenFileSetup* setup) = 0;
    /// `document` is required (130 without sending).
    virtual LibKelvra::CResultCode screenRequest4009(CXmlConfigBase* document) = 0;
    /// A signal of the client: a screen-file set-up that the projector pushed.
    virtual void updateScreenFileSetupData(const CScreenFileSetup& data) = 0;
};

}  // namespace LibClientApi
