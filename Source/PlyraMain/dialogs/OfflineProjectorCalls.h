#pragma once

#include "PlyraMain/Export.h"
#include <memory>
#include <string>

class Device;

/// What the main window asks of the offline-projector library: the communicator type that
/// marks a device as offline, and the two calls that name the memory slots of an offline device
/// it has just made. On first use the library is loaded from the device plug-in folder and its
/// exported calls are bound, unless calls were bound before. Where it cannot be loaded, the
/// stand-in answers: the type is the offline communicator's ("OFFLINE"), and naming a slot
/// raises HalvaneException, as there is no offline projector to name it on.
/// Thread rule: the free functions below bind and answer from any thread, the first use loading
/// the library once however many threads ask at once; the calls objects answer from any thread,
/// the naming calls on one device from one thread at a time.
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

/// The calls in force: the bound ones, else the stand-in. Never null. The first call loads the
/// library's calls (loadOfflineProjectorCalls with offlineProjectorLibraryPath()) unless calls
/// were bound before it.
PLYRAMAIN_EXPORT std::shared_ptr<IOfflineProjectorCalls> offlineProjectorCalls();
/// Binds `calls` (null: the stand-in again) and answers the ones it replaces; the library is not
/// loaded on first use after that.
PLYRAMAIN_EXPORT std::shared_ptr<IOfflineProjectorCalls> bindOfflineProjectorCalls(
    std::shared_ptr<IOfflineProjectorCalls> calls);

/// The offline-projector library in the device plug-in folder: "libPhantomProjector.so" in
/// DeviceManager::devicePluginFolder().
PLYRAMAIN_EXPORT std::string offlineProjectorLibraryPath();
/// Opens the offline-projector library at `path` (it stays loaded: the devices it makes live on)
/// and binds its exported calls. Null, with the reason logged, when it cannot be opened or lacks
/// one of them.
PLYRAMAIN_EXPORT std::shared_ptr<IOfflineProjectorCalls> loadOfflineProjectorCalls(const std::string& path);
/// Unbinds the calls in force and loads them from `path` on the next use, as the first use does.
PLYRAMAIN_EXPORT void loadOfflineProjectorCallsOnNextUse(const std::string& path);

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
