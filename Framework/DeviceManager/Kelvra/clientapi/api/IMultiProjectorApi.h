#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"
#include "DeviceManager/Kelvra/clientapi/data/MultiProjStatus.h"

namespace LibClientApi {

class CXmlConfigBase;

/// Multi-projector documents. Every document argument is required (130 without sending).
class IMultiProjectorApi {
public:
    virtual ~IMultiProjectorApi() = default;
    /// Reads the answer's document whatever the result.
    virtual LibKelvra::CResultCode multiProjectorRequest4003(CXmlConfigBase* document) = 0;
    virtual LibKelvra::CResultCode multiProjectorRequest4004(CXmlConfigBase* document) = 0;
    /// Reads the answer's document whatever the result.
    virtual LibKelvra::CResultCode multiProjectorRequest4005(CXmlConfigBase* document) = 0;
    /// A signal of the client: the multi-projector status that the projector pushed.
    virtual void updateMultiProjStatus(CMultiProjStatus status) = 0;
};

}  // namespace LibClientApi
