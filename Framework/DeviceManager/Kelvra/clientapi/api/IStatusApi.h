#pragma once

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"
#include "DeviceManager/Kelvra/clientapi/data/StatusList.h"

#include <QString>

namespace LibClientApi {

/// The projector's status items, read whole or one at a time through the client's cache.
class IStatusApi {
public:
    virtual ~IStatusApi() = default;
    /// Emits `updateStatus` with the cached item `id` (an empty list when it is not cached);
    /// sends nothing.
    virtual LibKelvra::CResultCode signalCachedStatusItem(int id) = 0;
    virtual LibKelvra::CResultCode statusRequest1305(const QString& text) = 0;
    /// Reads item `id` into `item` from the cache, asking the projector first unless
    /// `cachedOnly`. 801 without an item, 170 when the cache does not hold the id afterwards.
    virtual LibKelvra::CResultCode getStatusItem(int id, LibKelvra::CStatusItem* item, bool cachedOnly) = 0;
    /// Reads the whole list into the cache (and into `list` when given).
    virtual LibKelvra::CResultCode getStatusList(LibKelvra::CStatusList* list) = 0;
    /// A signal of the client: status items read or pushed.
    virtual void updateStatus(LibKelvra::CStatusList statusItems) = 0;
};

}  // namespace LibClientApi
