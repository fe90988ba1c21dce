#include "DeviceHub/DeviceManager.h"
#include "DeviceHub/DeviceType.h"
#include "DeviceHub/PluginEntry.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

// The module's own entry, as the main window declares it.
extern "C" {
typedef const DeviceType* (*hvl_tessaly_device_type_fn)();
}

namespace {

// The threads of this process, as the kernel lists them.
size_t threadCount() {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

// A plug-in folder that holds a copy of the built automation library and nothing else, beside
// the build tree's plug-in folder, so that it finds its libraries as it does from there.
class AutomationOnlyFolder {
public:
    AutomationOnlyFolder() {
        const fs::path lib = fs::path(TESSALY_AUTOMATION_LIBRARY).parent_path().parent_path();
        std::string pattern = (lib / "tessaly-plugins-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        fs::copy_file(TESSALY_AUTOMATION_LIBRARY, m_path / "libTessalyAutomation64.so");
        setenv("HALVANE_DEVICE_PLUGIN_DIR", m_path.c_str(), 1);
    }
    ~AutomationOnlyFolder() {
        unsetenv("HALVANE_DEVICE_PLUGIN_DIR");
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

class LocalManager : public DeviceManager {
public:
    LocalManager() : DeviceManager(false) {}
};

bool isLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

}  // namespace

TEST(TessalyPluginFolder, TheAutomationLibrarySitsBesideTheModule) {
    EXPECT_EQ(fs::path(TESSALY_AUTOMATION_LIBRARY).parent_path(), fs::path(TESSALY_MODULE_PATH).parent_path());
    EXPECT_EQ(fs::path(TESSALY_AUTOMATION_LIBRARY).filename(), "libTessalyAutomation64.so");
    EXPECT_EQ(fs::path(TESSALY_MODULE_PATH).filename(), "libTessaly.so");
    EXPECT_EQ(fs::path(TESSALY_MODULE_PATH).parent_path().filename(), "plugins");
}

// The device manager opens every library of the folder: the automation library has no entry, is
// closed again and has started no thread meanwhile.
TEST(TessalyPluginFolder, TheLoaderOpensAndClosesTheAutomationLibraryWhichStartsNothing) {
    // The automation library's texture codec brings in the OpenMP run-time, whose start-up
    // allocations the leak checker would count once the library that loaded it has gone; this
    // process holds it, as a program that uses it does.
    void* openMp = dlopen("libgomp.so.1", RTLD_NOW | RTLD_GLOBAL);
    (void)openMp;
    AutomationOnlyFolder folder;
    PlyraTest::LogCapture log("DeviceManager.DeviceHub.DeviceManager");
    const std::string library = (folder.path() / "libTessalyAutomation64.so").string();
    ASSERT_FALSE(isLoaded(library));
    const size_t threadsBefore = threadCount();
    LocalManager manager;
    ASSERT_TRUE(manager.loadDevicePlugins());
    EXPECT_TRUE(log.contains("libTessalyAutomation64.so is no device plug-in")) << "opened, without the entry";
    EXPECT_FALSE(log.contains("cannot be loaded")) << "it finds its libraries from the plug-in folder";
    EXPECT_FALSE(isLoaded(library)) << "closed again";
    EXPECT_EQ(threadCount(), threadsBefore);
}

// The entry is checked in the test's own process, inside a network namespace of its own (the
// discovery it starts joins the media servers' multicast groups): ctest runs each test alone.
TEST(TessalyDiscovery, TheEntryAnswersVersionOneOnlyStartsDiscoveryOnceAndRegistersNoType) {
    PlyraTest::LogCapture log("DeviceManager.TessalyDevice");
    void* module = dlopen(TESSALY_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    const auto initialize =
        reinterpret_cast<hvl_initialize_device_plugin_fn>(dlsym(module, "hvl_initialize_device_plugin"));
    const auto uninitialize =
        reinterpret_cast<hvl_uninitialize_device_plugin_fn>(dlsym(module, "hvl_uninitialize_device_plugin"));
    const auto deviceType = reinterpret_cast<hvl_tessaly_device_type_fn>(dlsym(module, "hvl_tessaly_device_type"));
    ASSERT_NE(initialize, nullptr);
    ASSERT_NE(uninitialize, nullptr);
    ASSERT_NE(deviceType, nullptr);
    const size_t threadsBefore = threadCount();
    EXPECT_EQ(initialize(0), -1);
    EXPECT_EQ(initialize(2), -1);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(threadCount(), threadsBefore) << "no discovery";

    const std::string loaded = "Tessaly device plugin loaded, device type Vexa not registered.";
    EXPECT_EQ(initialize(1), 0);
    const size_t threadsStarted = threadCount();
    EXPECT_GT(threadsStarted, threadsBefore) << "discovery started";
    EXPECT_EQ(initialize(1), 0);
    EXPECT_EQ(threadCount(), threadsStarted) << "no second discovery thread";
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.level, "INFO");
        EXPECT_EQ(entry.message, loaded);
    }
    EXPECT_TRUE(DeviceTypeManager::getInstance().getTypes().empty());

    // The type the main window registers, from the module.
    const DeviceType* type = deviceType();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, deviceType());
    EXPECT_EQ(type->getName(), L"Vexa");
    EXPECT_EQ(type->getVersion(), L"0.1");
    EXPECT_EQ(type->getCategory(), L"Tessaly");
    uninitialize();
}
