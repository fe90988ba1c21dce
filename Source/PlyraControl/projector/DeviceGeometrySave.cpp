/*
 * Finds the devices whose last warp or white-level blend is not stored and makes them store both.
 * saveDevices first asks the devices one after another on the calling thread, then starts one task
 * per device that needs a save and collects all results before it returns. Within a task the warp
 * is stored before the blend, with waits for a busy store in between. The two exec functions
 * differ just in the flag that decides whether the blend is waited for and whether a failure is
 * rethrown or logged.
 */
#include "PlyraControl/projector/DeviceGeometrySave.h"

#include "PlyraControl/document/MemoryLocation.h"
#include "Devices/DeviceCasts.h"
#include "DeviceHub/Device.h"
#include "Device/BaseDevice.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Geometry.h"
#include "Device/Exceptions.h"
#include "Common/RunCatch.h"
#include "Common/Utf.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <exception>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace D2 = Halvane::DeviceFramework2::Device;
namespace Geometry = Halvane::DeviceFramework2::Device::Geometry;

namespace PlyraControl {
namespace {

log4cxx::LoggerPtr log = log4cxx::Logger::getLogger("Plyra.PlyraControl.DeviceGeometrySave");

// The result of a get command run synchronously; CmdResultNotAvailableException without one.
template <class C>
typename C::ResultType resultOf(D2::AbstractDevice& device, const C& cmd) {
    const std::shared_ptr<C> done = D2::execSync(device, cmd);
    if (!done)
        D2::throwResultNotAvailable(cmd);
    return done->getResult();
}

bool needsSave(D2::AbstractDevice& device) {
    // The command objects are built only to ask about support; none of them runs here. One
    // unsupported command rules the device out before a query is sent to it.
    const bool supportsAll =
        device.supports(Geometry::RunSaveLastSetWhiteLevelBlend()) &&
        device.supports(Geometry::GetWhiteLevelBlendSaveProgress()) &&
        device.supports(Geometry::RunSaveLastSetWarp()) && device.supports(Geometry::GetWarpSaveProgress()) &&
        device.supports(Geometry::GetWithParameterCanSaveInPowerState()) && device.supports(D2::GetEPowerState());
    if (!supportsAll)
        return false;
    // The power questions come first, so a device that may not store in its present state is not
    // asked about its progress.
    const D2::EPowerState power = resultOf(device, D2::GetEPowerState());
    if (!resultOf(device, Geometry::GetWithParameterCanSaveInPowerState(power)))
        return false;
    // Only 0 counts as unsaved; a store in progress, at 40 say, is no reason for a save. The warp
    // is asked about only if the blend gives no reason.
    if (resultOf(device, Geometry::GetWhiteLevelBlendSaveProgress()) == 0)
        return true;
    return resultOf(device, Geometry::GetWarpSaveProgress()) == 0;
}

std::string describe(D2::AbstractDevice& device) {
    if (::Device* first = D2::deprecatedDeviceFromAbstractDevice(&device)) {
        const std::string uid = Common::wideToUtf8(first->getUID());
        const std::string name = Common::wideToUtf8(first->getName());
        // The identifier stands alone if the name is empty or merely repeats it, otherwise it
        // follows the name in brackets.
        return name.empty() || name == uid ? uid : name + " (" + uid + ")";
    }
    return "without identifier";
}

// The pauses and the deadline of one device's save.
struct SaveClock {
    // Borrowed: the polling object has to outlive the clock.
    const SaveProgressPolling& polling;
    std::chrono::steady_clock::time_point deadline;
};

// 0: the last geometry set is not stored; 100: nothing is being stored. Anything else is a
// store in progress, which is asked again after a pause until the save's deadline.
template <class ProgressCmd>
void waitUntilIdle(D2::AbstractDevice& device, const char* kind, const SaveClock& clock) {
    for (;;) {
        // The question comes before the deadline test and the pause, so an idle store costs no
        // waiting, and one that has finished is accepted even after the deadline.
        const int progress = resultOf(device, ProgressCmd());
        if (progress == 0 || progress == 100)
            return;
        // With pauses of 5 s and a limit of 300 s, a store that stays busy is asked about 60 times
        // before this throws.
        if (clock.polling.now() >= clock.deadline)
            throw D2::Exceptions::DeviceException("The projector " + describe(device) + " is still storing its " +
                                                  kind + " after " + std::to_string(kSaveProgressLimit.count()) +
                                                  " s (progress " + std::to_string(progress) + ")");
        clock.polling.sleep(kSaveProgressPollInterval);
    }
}

void saveDevice(D2::AbstractDevice& device, const D2::IndexedItem& warpTarget, const D2::IndexedItem& blendTarget,
                bool waitForBlend, const SaveProgressPolling& polling) {
    // The deadline is set once and shared by all waits of this device, so a slow warp leaves less
    // time for the blend.
    const SaveClock clock{polling, polling.now() + kSaveProgressLimit};
    const char warp[] = "warp";
    const char blend[] = "white-level blend";
    // A store that is still running is allowed to end before the next command goes out. The wait
    // after the warp command also keeps the blend command from being sent while the warp is being
    // stored.
    waitUntilIdle<Geometry::GetWarpSaveProgress>(device, warp, clock);
    D2::execSync(device, Geometry::RunSaveLastSetWarp(warpTarget));
    waitUntilIdle<Geometry::GetWarpSaveProgress>(device, warp, clock);
    waitUntilIdle<Geometry::GetWhiteLevelBlendSaveProgress>(device, blend, clock);
    D2::execSync(device, Geometry::RunSaveLastSetWhiteLevelBlend(blendTarget));
    if (waitForBlend)
        waitUntilIdle<Geometry::GetWhiteLevelBlendSaveProgress>(device, blend, clock);
}

// `waiting`: wait for the white-level blends to be stored and rethrow the first failure.
void saveDevices(const DeviceList& devices, const MemoryLocation& location, bool waiting, SaveProgressPolling polling) {
    std::vector<D2::AbstractDevice*> pending;
    for (const auto& entry : devices) {
        // Comparing addresses keeps a device listed twice from being saved by two threads at once.
        // The raw pointers are good for this call because the caller's list stays in place until
        // it returns.
        if (!entry || std::find(pending.begin(), pending.end(), entry.get()) != pending.end())
            continue;
        // An exception from this query leaves the function before any save has started.
        if (needsSave(*entry))
            pending.push_back(entry.get());
    }
    if (pending.empty())
        return;

    // The location is read here, once; the tasks get copies of the two targets and do not touch
    // it.
    const std::string name = Common::wideToUtf8(location.name());
    const D2::IndexedItem warpTarget{location.warpLocation(), name};
    const D2::IndexedItem blendTarget{location.blendLocation(), name};
    // polling is this function's own copy, so filling in the defaults does not change the caller's
    // object.
    if (!polling.sleep)
        polling.sleep = [](std::chrono::milliseconds duration) {
            std::this_thread::sleep_for(duration);  // steady clock
        };
    if (!polling.now)
        polling.now = [] { return std::chrono::steady_clock::now(); };

    // One thread per device: the saves block on their devices and sleep between polls, which
    // would starve a shared pool. The futures join their threads when they go, also when
    // starting a later one fails.
    std::vector<std::future<void>> tasks;
    tasks.reserve(pending.size());
    for (D2::AbstractDevice* device : pending)
        tasks.push_back(std::async(std::launch::async, [device, warpTarget, blendTarget, waiting, &polling] {
            saveDevice(*device, warpTarget, blendTarget, waiting, polling);
        }));

    std::exception_ptr first;
    // Every future is read, also after a failure. tasks[i] belongs to pending[i], so the failure
    // kept is the first in list order, which need not be the first in time.
    for (size_t i = 0; i < tasks.size(); ++i) {
        try {
            tasks[i].get();
        } catch (...) {
            const std::string text = RunCatch::exceptionText(std::current_exception());
            if (!waiting) {
                LOG4CXX_WARN(log, "The device " << describe(*pending[i]) << " did not store its geometry: " << text);
            } else if (first) {
                LOG4CXX_ERROR(log, "The device " << describe(*pending[i]) << " did not store its geometry: " << text);
            } else {
                first = std::current_exception();
            }
        }
    }
    if (first)
        std::rethrow_exception(first);
}

}  // namespace

bool needCallGeometrySave(const DeviceList& devices) {
    for (const auto& entry : devices)
        if (entry && needsSave(*entry))
            return true;
    return false;
}

void execSaveAllGeometryIfNeeded(const DeviceList& devices, const MemoryLocation& location,
                                 SaveProgressPolling polling) {
    saveDevices(devices, location, true, std::move(polling));
}

void execAsyncSaveAllGeometryIfNeeded(const DeviceList& devices, const MemoryLocation& location,
                                      SaveProgressPolling polling) {
    saveDevices(devices, location, false, std::move(polling));
}

}  // namespace PlyraControl
