/*
 * Loads the plug-in module with dlopen, finds its two entry functions by name and calls them,
 * comparing the device type list before, between and after the calls.
 */
#include "DeviceHub/DeviceType.h"
#include "DeviceHub/PluginEntry.h"
#include <gtest/gtest.h>
#include <dlfcn.h>

// The module itself, opened as the device manager opens it: it answers the interface version
// and registers no device type.
TEST(KelvraDevicePlugin, AnswersVersionOneAloneAndRegistersNothing) {
    // An empty list at the start is what lets the later checks speak for the module.
    ASSERT_TRUE(DeviceTypeManager::getInstance().getTypes().empty());
    // RTLD_NOW resolves the module's undefined functions at load time, so a missing one fails here
    // and not at a later call.
    void* module = dlopen(KELVRADEVICE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    const auto initialize =
        reinterpret_cast<hvl_initialize_device_plugin_fn>(dlsym(module, "hvl_initialize_device_plugin"));
    const auto uninitialize =
        reinterpret_cast<hvl_uninitialize_device_plugin_fn>(dlsym(module, "hvl_uninitialize_device_plugin"));
    ASSERT_NE(initialize, nullptr);
    ASSERT_NE(uninitialize, nullptr);
    struct Case {
        int version;
        int answer;
    };
    for (const Case c : {Case{1, 0}, Case{0, -1}, Case{2, -1}, Case{-1, -1}}) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(initialize(c.version), c.answer);
        EXPECT_TRUE(DeviceTypeManager::getInstance().getTypes().empty());
    }
    uninitialize();
    EXPECT_TRUE(DeviceTypeManager::getInstance().getTypes().empty());
    EXPECT_EQ(dlclose(module), 0);
}
