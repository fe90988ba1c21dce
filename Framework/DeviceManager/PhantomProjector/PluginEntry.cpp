// The entry points the device manager and the main window library look up in the plug-in.
#include "DeviceManager/PhantomProjector/OfflineEntry.h"
#include "DeviceManager/PhantomProjector/PhantomProjector.h"
#include "DeviceManager/PhantomProjector/PhantomProjectorType.h"
#include "Common/HalvaneException.h"
#include "DeviceHub/PluginEntry.h"

#include <log4cxx/logger.h>

#include <exception>
#include <string>
#include <type_traits>

namespace {

// Created when the plug-in is loaded, before any entry point can be called.
const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Framework.PhantomProjector.OfflineEntry");

// Runs `name` on the offline projector `device`; the answer is one of the hvl_offline_* codes.
template <typename Name>
int nameSlot(Device* device, const char* what, Name name) {
    // A null device also casts to null, so this one test covers both cases of
    // hvl_offline_not_offline.
    auto* offline = dynamic_cast<PhantomProjector*>(device);
    if (!offline)
        return hvl_offline_not_offline;
    // The callers have C linkage, so every exception is turned into a log line and a return code
    // here.
    try {
        name(*offline);
        return hvl_offline_done;
    } catch (const HalvaneExceptionBase& e) {
        // Caught ahead of std::exception so that the full UTF-8 message is the one logged.
        LOG4CXX_WARN(logger, "The " << what << " slot cannot be named: " << e.fullMessageUtf8());
    } catch (const std::exception& e) {
        // The std::runtime_error that setBlendMemoryLocation throws for a foreign blending
        // interface ends up here.
        LOG4CXX_WARN(logger, "The " << what << " slot cannot be named: " << e.what());
    } catch (...) {
        LOG4CXX_WARN(logger, "The " << what << " slot cannot be named");
    }
    return hvl_offline_failed;
}

}  // namespace

// Accepts interface version 1 alone; any other gets -1 before anything is registered.
HVL_PLUGIN_EXPORT int hvl_initialize_device_plugin(int interfaceVersion) {
    if (interfaceVersion != 1)
        return -1;
    initializePhantomProjector();
    return 0;
}

// Nothing is undone: the type and its builder are statics that remain until the process tears them
// down.
HVL_PLUGIN_EXPORT void hvl_uninitialize_device_plugin() {}

HVL_PLUGIN_EXPORT const wchar_t* hvl_offline_communicator_type() {
    return getVirtualCommunicatorType().c_str();
}

HVL_PLUGIN_EXPORT int hvl_offline_set_warp_memory_location(Device* device, int slot, const wchar_t* name) {
    // A null name becomes the empty string. The conversion happens inside the lambda, so a failed
    // allocation is caught by nameSlot as well.
    return nameSlot(device, "warp",
                    [&](PhantomProjector& offline) { offline.setWarpMemoryLocation(slot, name ? name : L""); });
}

HVL_PLUGIN_EXPORT int hvl_offline_set_blend_memory_location(Device* device, int slot, const wchar_t* name) {
    return nameSlot(device, "blend",
                    [&](PhantomProjector& offline) { offline.setBlendMemoryLocation(slot, name ? name : L""); });
}

// Looking up a symbol by name checks no types. These assertions stop the build if an entry point
// drifts from the function type its callers cast to.
static_assert(std::is_same_v<decltype(&hvl_offline_communicator_type), hvl_offline_communicator_type_fn>);
static_assert(std::is_same_v<decltype(&hvl_offline_set_warp_memory_location), hvl_offline_set_memory_location_fn>);
static_assert(std::is_same_v<decltype(&hvl_offline_set_blend_memory_location), hvl_offline_set_memory_location_fn>);
