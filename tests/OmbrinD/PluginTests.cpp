/*
 * Checks that the plug-in module registers its device types, once by calling its exported entry
 * points directly and once through the device manager's plug-in loading. Both tests run a helper
 * in a child process and pass its return value to exit, so 0 means success and a different number
 * tells which step failed. Both helpers judge the result with the same registry check, which
 * expects the plug-in's two types and no others.
 */
#include "DeviceFixtures.h"

#include "DeviceHub/Device.h"
#include "DeviceHub/DeviceManager.h"
#include "DeviceHub/DeviceType.h"
#include "DeviceHub/PluginEntry.h"
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace OmbrinTest;

namespace {

// The registry checks run in processes of their own (death-test children): the device-type
// registry is process-wide and keeps what is added to it.

// What is wrong with the registry after the plug-in was initialised; "" when nothing.
std::string registryProblems() {
    DeviceTypeManager& registry = DeviceTypeManager::getInstance();
    // Findings are appended rather than returned at the first one, so a single run shows all that
    // differs.
    std::string problems;
    const DeviceType* family = registry.getType(L"Q6M");
    const DeviceType* variant = registry.getType(L"Velkor");
    if (!family || family->getVersion() != L"1.0" || family->getCategory() != L"Projector")
        problems += "no Q6M 1.0 Projector; ";
    if (!variant || variant->getVersion() != L"1.0" || variant->getCategory() != L"Projector")
        problems += "no Velkor 1.0 Projector; ";
    const auto broadcast = registry.getBroadcastTypes();
    // The size is tested first, so element 0 is not read from an empty list. The types are
    // compared by address: the broadcast entry must be the very object the lookup returned.
    if (broadcast.size() != 1 || broadcast[0] != family)
        problems += "the broadcast types are not Q6M alone; ";
    if (registry.getTypes().size() != 2)
        problems += "not two types; ";
    return problems;
}

int initializeThroughDlopen() {
    // RTLD_NOW resolves the module's undefined functions here, so a missing one shows up as a
    // dlopen error with a message and not as a crash at a later call.
    void* module = dlopen(OMBRIND_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 2;
    }
    const auto initialize =
        reinterpret_cast<hvl_initialize_device_plugin_fn>(dlsym(module, "hvl_initialize_device_plugin"));
    const auto uninitialize =
        reinterpret_cast<hvl_uninitialize_device_plugin_fn>(dlsym(module, "hvl_uninitialize_device_plugin"));
    if (!initialize || !uninitialize) {
        std::fprintf(stderr, "the entry points are missing\n");
        return 3;
    }
    // The refused versions have to come before the accepted one: the check after the loop needs a
    // registry that is still empty, which it no longer is once version 1 has registered its types.
    for (int version : {0, 2, -1}) {
        if (initialize(version) != -1) {
            std::fprintf(stderr, "version %d was accepted\n", version);
            return 4;
        }
    }
    if (!DeviceTypeManager::getInstance().getTypes().empty()) {
        std::fprintf(stderr, "a refused version registered types\n");
        return 5;
    }
    if (initialize(1) != 0) {
        std::fprintf(stderr, "version 1 was refused\n");
        return 6;
    }
    const std::string problems = registryProblems();
    if (!problems.empty()) {
        std::fprintf(stderr, "%s\n", problems.c_str());
        return 7;
    }
    uninitialize();
    // Uninitialising must leave the registered types in place, so the same check has to pass a
    // second time.
    if (!registryProblems().empty())
        return 8;
    return 0;
}

int loadThroughTheDeviceManager() {
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "ombrind-plugins-XXXXXX").string();
    // mkdtemp replaces the six X characters in the string's own buffer, so from here on folder
    // holds the real name.
    if (!mkdtemp(folder.data()))
        return 2;
    fs::copy_file(OMBRIND_MODULE_PATH, fs::path(folder) / "libOmbrinD.so");
    setenv("HALVANE_DEVICE_PLUGIN_DIR", folder.c_str(), 1);
    int result = 0;
    {
        // The inner scope destroys the projector and the manager before the folder with the copied
        // module is removed.
        TestProjector projector(kPluginLoader);
        auto manager = DeviceManager::getTemporaryInstance();
        auto* loader = dynamic_cast<DeviceManager*>(manager.get());
        if (!loader || !loader->loadDevicePlugins()) {
            result = 3;
        } else if (const std::string problems = registryProblems(); !problems.empty()) {
            std::fprintf(stderr, "%s\n", problems.c_str());
            result = 4;
        } else {
            // A saved device of the family comes back through the loaded type's builder.
            const std::wstring saved =
                L"<device type=\"Q6M\" name=\"Front\"><id>front-1</id><connection type=\"ETHERNET\"><address>" +
                hostAddressW(kPluginLoader) + L"</address><port>3003</port></connection></device>";
            Device* device = manager->createDevice(saved, true, L"");
            // The model id 58 does not appear in the saved text, so it cannot simply have been
            // read back from there.
            if (!device || device->getName() != L"Front" || device->getId() != L"front-1" ||
                device->getType().getName() != L"Q6M" || device->getModelId() != 58) {
                std::fprintf(stderr, "the saved device did not come back\n");
                result = 5;
            }
            if (device)
                manager->releaseDevice(device);
        }
    }
    // The overload with an error code does not throw, so a failed clean-up leaves the result as it
    // is.
    std::error_code error;
    fs::remove_all(folder, error);
    return result;
}

TEST(OmbrinPluginEntry, RegistersTheFamilysTypesForInterfaceVersionOneOnly) {
    // The threadsafe style starts the test program afresh for the child instead of only forking,
    // so the child does not inherit a registry that earlier tests have filled.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(initializeThroughDlopen()), testing::ExitedWithCode(0), "");
}

TEST(OmbrinPluginEntry, IsLoadedByTheDeviceManager) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(loadThroughTheDeviceManager()), testing::ExitedWithCode(0), "");
}

}  // namespace
