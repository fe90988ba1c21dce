#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"
#include "DeviceManager/Kelvra/clientapi/data/Source.h"

#include <QString>

namespace LibClientApi {

/// Source documents.
class ISourceApi {
public:
    virtual ~ISourceApi() = default;
    /// `document` may be null; it changes only when the answer carries a document.
    virtual LibKelvra::CResultCode sourceRequest4014(const QString& name, CXmlConfigBase* document) = 0;
    /// `document` is required (130 without sending).
    virtual LibKelvra::CResultCode sourceRequest4008(CXmlConfigBase* document) = 0;
    /// A signal of the client: a source that the projector pushed.
    virtual void updateSource(CSource data) = 0;
};

}  // namespace LibClientApi
