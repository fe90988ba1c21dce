#pragma once

#include "PlyraMain/Export.h"
#include <memory>
#include <string>

class Device;

/// What the main window asks of the offline-projector library: the communicator type that
/// marks a device as offline, and the two calls that name the memory slots of an offline device
/// it has just made. Until that library is loaded and binds its own calls, the stand-in
/// answers: the type is the offline communicator's ("OFFLINE"), and naming a slot raises
/// HalvaneException, as there is no offline projector to name it on.
/// Thread rule: UI thread only (binding and calling).
class PLYRAMAIN_EXPORT IOfflineProjectorCalls {
public:
    virtual ~IOfflineProjectorCalls();
    /// The type of the communicator of every offline device; lives as long as the calls.
    virtual const std::wstring& virtualCommunicatorType() const = 0;
    /// Records the named warp slot on the offline device `device`.
    virtual void setWarpMemoryLocation(Device& device, int slot, const std::wstring& name) = 0;
    /// Records the named blend slot on the offline device `device` and makes it current.
    virtual void setBlendMemoryLocation(Device& device, int slot, const std::wstring& name) = 0;
};

/// The calls in force: the bound ones, else the stand-in. Never null.
PLYRAMAIN_EXPORT std::shared_ptr<IOfflineProjectorCalls> offlineProjectorCalls();
/// Binds `calls` (null: the stand-in again) and answers the ones it replaces.
PLYRAMAIN_EXPORT std::shared_ptr<IOfflineProjectorCalls> bindOfflineProjectorCalls(
    std::shared_ptr<IOfflineProjectorCalls> calls);

/// The communicator type of offline projectors, from the calls in force.
PLYRAMAIN_EXPORT const std::wstring& getVirtualCommunicatorType();
/// Whether `device` is reached through a communicator of the offline type; false for null and
/// for a device without communicator.
PLYRAMAIN_EXPORT bool isOfflineProjectorDevice(const Device* device);

/// Binds calls for its own lifetime and puts the previous ones back at its end.
class PLYRAMAIN_EXPORT ScopedOfflineProjectorCalls {
public:
    explicit ScopedOfflineProjectorCalls(std::shared_ptr<IOfflineProjectorCalls> calls);
    ~ScopedOfflineProjectorCalls();
    ScopedOfflineProjectorCalls(const ScopedOfflineProjectorCalls&) = delete;
    ScopedOfflineProjectorCalls& operator=(const ScopedOfflineProjectorCalls&) = delete;

private:
    std::shared_ptr<IOfflineProjectorCalls> m_previous;
};
