#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/projector/DeviceList.h"
#include <chrono>
#include <functional>

namespace PlyraControl {

class MemoryLocation;

// Devices can show geometry (a warp, a white-level blend) that they were sent but have not
// stored in their own memory. These functions find such devices in a list and have each one
// store its last warp and white-level blend in the slots of a memory location, all devices at
// once. Empty entries are skipped; a device listed twice is saved once.

/// How a save waits before it asks a busy store again.
using SaveProgressSleep = std::function<void(std::chrono::milliseconds)>;
/// How a save pauses between two questions to a busy store and reads the time; both are
/// called from the devices' threads at once. Empty members: a real sleep and the steady clock.
struct SaveProgressPolling {
    SaveProgressSleep sleep;
    std::function<std::chrono::steady_clock::time_point()> now;
};
/// The pause between two questions to a busy store.
inline constexpr std::chrono::milliseconds kSaveProgressPollInterval{5000};
/// How long one device's save may take from its start, busy stores included.
inline constexpr std::chrono::seconds kSaveProgressLimit{300};

/// Whether a device of the list needs a save: it runs every command the save uses, may store
/// in its power state, and has not stored its last white-level blend or its last warp. Asks
/// the devices in order and stops at the first that does. A device that answers the power
/// questions without a result raises CmdResultNotAvailableException.
PLYRACONTROL_EXPORT bool needCallGeometrySave(const DeviceList& devices);

/// Has every device that needs it store its last warp in the location's warp slot and its
/// last white-level blend in the blend slot (both named by the location), one thread per
/// device, each waiting for a busy store to end first (asking every `kSaveProgressPollInterval`
/// through `polling`). A device whose store is still busy `kSaveProgressLimit` after its save
/// began fails with a DeviceException naming the projector, the store and its progress.
/// Returns when every device has stored both or failed. The first failure in list order is
/// rethrown once every device has finished; later ones are logged.
PLYRACONTROL_EXPORT void execSaveAllGeometryIfNeeded(const DeviceList& devices, const MemoryLocation& location,
                                                     SaveProgressPolling polling = {});

/// The same, except that it does not wait for the white-level blends to be stored and that
/// failures are logged, not thrown. Still returns only when every device's save has ended.
PLYRACONTROL_EXPORT void execAsyncSaveAllGeometryIfNeeded(const DeviceList& devices, const MemoryLocation& location,
                                                          SaveProgressPolling polling = {});

}  // namespace PlyraControl
