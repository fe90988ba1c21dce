/*
 * Arms the next first use with a chosen library file, asks for the calls, and checks both the
 * object that comes back and what was logged. The armed path is shared by the whole process, so a
 * test arms it just before asking and the fixture arms the default again at the end. The tests
 * cover the default path, a real device driven through the bound calls, the fallback object that
 * throws, and a race for the first use. Counting the "Bound" messages is how they tell a fresh
 * load from a reuse.
 */
#include "PlyraMain/dialogs/OfflineProjectorCalls.h"
#include "Common/HalvaneException.h"
#include "DeviceHub/Device.h"
#include "DeviceHub/DeviceManager.h"
#include "DeviceHub/DeviceType.h"
#include "DeviceHub/PluginEntry.h"
#include "Devices/GeometryInterfaces.h"
#include "Testing/FakeDevice.h"
#include "Testing/FakeDeviceType.h"
#include "Testing/InterfaceOf.h"
#include "LogCapture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The main window library loads the offline-projector plug-in on first use and binds its calls:
// the real plug-in of the build, files that are no offline-projector library, and two threads
// that make the first use at once.

using PlatformTesting::interfaceOf;

namespace {

const char* const kLogger = "Plyra.PlyraMain.OfflineProjectorCalls";
const std::string kBound = "Bound the offline projector calls";

// Each test arms the first use with its own library and leaves the default one armed again.
class OfflineProjectorLibrary : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so a later test in the same process does not
    // inherit a path into a deleted temporary folder.
    ~OfflineProjectorLibrary() override { loadOfflineProjectorCallsOnNextUse(std::string()); }

    // Counts messages, not occurrences: each comparison adds 0 or 1, so a message holding the text
    // twice still counts once.
    static int countOf(const PlyraTest::LogCapture& capture, const std::string& text) {
        int count = 0;
        for (const std::string& message : capture.messages())
            count += message.find(text) != std::string::npos;
        return count;
    }
};

TEST_F(OfflineProjectorLibrary, TheDevicePluginFolderHoldsTheLibraryOfTheBuild) {
    const char* set = std::getenv("HALVANE_DEVICE_PLUGIN_DIR");
    // Copied before the environment changes, because setenv and unsetenv may invalidate the
    // pointer from getenv. Afterwards the pointer is only tested for null, which tells an unset
    // variable from an empty one.
    const std::string previous = set ? set : "";
    unsetenv("HALVANE_DEVICE_PLUGIN_DIR");
    // The test program sits in the build's bin/, the plug-ins in lib/plugins/.
    const std::string found = offlineProjectorLibraryPath();
    setenv("HALVANE_DEVICE_PLUGIN_DIR", "/elsewhere/plugins", 1);
    EXPECT_EQ(offlineProjectorLibraryPath(), "/elsewhere/plugins/libPhantomProjector.so");
    // The variable is restored before the ASSERT below, which would otherwise leave the changed
    // value behind on failure.
    if (set)
        setenv("HALVANE_DEVICE_PLUGIN_DIR", previous.c_str(), 1);
    else
        unsetenv("HALVANE_DEVICE_PLUGIN_DIR");
    // canonical() throws for a missing file, so existence is asserted first. Resolving both sides
    // lets different spellings or symbolic links of one file compare equal.
    ASSERT_TRUE(std::filesystem::exists(found)) << found;
    EXPECT_EQ(std::filesystem::canonical(found), std::filesystem::canonical(PHANTOMPROJECTOR_MODULE_PATH));
}

TEST_F(OfflineProjectorLibrary, BindsThePluginsCallsOnFirstUseAndNamesTheSlotsOfItsDevices) {
    // The capture has to exist before the first use, or the message about the binding would be
    // missed.
    PlyraTest::LogCapture capture(kLogger);
    loadOfflineProjectorCallsOnNextUse(PHANTOMPROJECTOR_MODULE_PATH);
    const auto calls = offlineProjectorCalls();
    EXPECT_EQ(countOf(capture, kBound), 1);
    EXPECT_EQ(offlineProjectorCalls(), calls) << "loaded once";
    EXPECT_EQ(calls->virtualCommunicatorType(), L"OFFLINE");
    EXPECT_EQ(getVirtualCommunicatorType(), L"OFFLINE");

    // A device of another kind is refused by the plug-in.
    PlatformTesting::FakeDevice::Config config;
    config.typeName = L"PRDLive";
    PlatformTesting::FakeDevice live(config);
    EXPECT_THROW(calls->setWarpMemoryLocation(live, 7, L"Hall"), HalvaneException);
    EXPECT_THROW(calls->setBlendMemoryLocation(live, 7, L"Hall"), HalvaneException);

    // The device manager builds offline projectors through the plug-in's type.
    void* module = dlopen(PHANTOMPROJECTOR_MODULE_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    // RTLD_NOLOAD loads nothing: it gives a handle only if the library is already in the process,
    // so a non-null result proves that the binding kept it there.
    ASSERT_NE(module, nullptr) << "the first use left the library loaded";
    const auto initialize =
        reinterpret_cast<hvl_initialize_device_plugin_fn>(dlsym(module, "hvl_initialize_device_plugin"));
    ASSERT_NE(initialize, nullptr);
    ASSERT_EQ(initialize(1), 0);
    // Gives back just the reference taken by the dlopen above.
    dlclose(module);
    // The type registry is shared by the process, and the checks below need devices built by the
    // plug-in's own type.
    if (dynamic_cast<const PlatformTesting::FakeDeviceType*>(DeviceTypeManager::getInstance().getType(L"OFP")))
        GTEST_SKIP() << "an earlier test of this process registered a fake offline type; ctest runs each test alone";

    auto manager = DeviceManager::getTemporaryInstance();
    Device* device = manager->createDevice(
        L"<Wrapper><Projector Width=\"1920\" Height=\"1200\"/><device type=\"OFP\" name=\"Left\" "
        L"UID=\"AB1234-00:11:22:33:44:55\" password=\"pw\" version=\"1.0\"/></Wrapper>",
        true, DeviceTypeManager::phantomProjectorTypeName);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(isOfflineProjectorDevice(device));
    EXPECT_FALSE(isOfflineProjectorDevice(&live));

    // Warp slot 7 is named first, then blend slot 9. The second call also moves the warp side: its
    // location becomes 9, its range 1 to 9, and its list ends with slots 7 and 9, both called
    // Hall.
    calls->setWarpMemoryLocation(*device, 7, L"Hall");
    calls->setBlendMemoryLocation(*device, 9, L"Hall");
    auto& warp = interfaceOf<WarpInterface>(*device);
    EXPECT_EQ(warp.getWarpLocation(), 9) << "the blend slot lies above the warp slots";
    EXPECT_EQ(warp.getWarpMemLocRange(), (std::pair<int, int>{1, 9}));
    const auto& warpSlots = warp.getWarpNamesAndLocations();
    // The size is unsigned, so with fewer than two slots the index size() - 2 would wrap around.
    ASSERT_GE(warpSlots.size(), 2u);
    EXPECT_EQ(warpSlots[warpSlots.size() - 2], (TestPatternItem{7, L"Hall"}));
    EXPECT_EQ(warpSlots.back(), (TestPatternItem{9, L"Hall"}));
    auto& blending = interfaceOf<BlendingInterface>(*device);
    EXPECT_EQ(blending.getBlendLocation(), 9);
    // No call names a mask slot, yet the mask location follows the blend slot to 9.
    EXPECT_EQ(interfaceOf<MaskingInterface>(*device).getMaskLocation(), 9);
    manager->releaseDevice(device);
}

TEST_F(OfflineProjectorLibrary, KeepsTheStandInAndLogsWhyWhenTheFileIsNoOfflineLibrary) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string text = folder.filePath("libPhantomProjector.so").toStdString();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load is tried.
    std::ofstream(text) << "not a library\n";
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {text, "cannot be loaded"},
        {folder.filePath("missing.so").toStdString(), "cannot be loaded"},
        // A library of the tree that has no offline calls.
        {PLATFORMDEVICEHUB_LIBRARY_PATH, "lacks the offline projector calls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new capture for each case keeps the entry count below free of earlier cases' warnings.
        PlyraTest::LogCapture capture(kLogger);
        loadOfflineProjectorCallsOnNextUse(c.path);
        // This is the first use, so the failed load happens here; the type name is still answered.
        EXPECT_EQ(getVirtualCommunicatorType(), L"OFFLINE");
        PlatformTesting::FakeDevice offline{PlatformTesting::FakeDevice::Config()};
        try {
            offlineProjectorCalls()->setWarpMemoryLocation(offline, 1, L"Hall");
            ADD_FAILURE() << "the stand-in names no slot";
        } catch (const HalvaneException& e) {
            EXPECT_EQ(e.getMessage(), L"The offline projector library is not loaded.");
        }
        EXPECT_EQ(countOf(capture, kBound), 0);
        // Two uses leave one entry, so a failed load is remembered and not tried again until the
        // next arming.
        ASSERT_EQ(capture.entries().size(), 1u);
        EXPECT_EQ(capture.entries()[0].level, "WARN");
        EXPECT_NE(capture.entries()[0].message.find(c.path), std::string::npos);
        EXPECT_NE(capture.entries()[0].message.find(c.reason), std::string::npos);
    }
}

TEST_F(OfflineProjectorLibrary, BindsOnceWhenTwoThreadsMakeTheFirstUseAtOnce) {
    PlyraTest::LogCapture capture(kLogger);
    constexpr int kRounds = 40;
    int differing = 0;
    int wrongType = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Arming again makes each round a new first use.
        loadOfflineProjectorCallsOnNextUse(PHANTOMPROJECTOR_MODULE_PATH);
        std::atomic<int> ready{0};
        std::shared_ptr<IOfflineProjectorCalls> seen[2];
        bool offline[2] = {false, false};
        std::vector<std::thread> askers;
        for (int t = 0; t < 2; ++t)
            askers.emplace_back([&, t] {
                // Each thread reports in and spins until both have, so the two calls below start
                // as close together as possible.
                ++ready;
                while (ready.load() < 2) {
                }
                // Each thread writes only its own array elements, and they are read after both
                // joins, so no lock is needed.
                seen[t] = offlineProjectorCalls();
                offline[t] = getVirtualCommunicatorType() == L"OFFLINE";
            });
        for (auto& asker : askers)
            asker.join();
        differing += seen[0] != seen[1];
        wrongType += !offline[0] + !offline[1];
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(wrongType, 0);
    // One binding per round gives 40; a round in which both threads loaded the library would push
    // the count to 41.
    EXPECT_EQ(countOf(capture, kBound), kRounds);
}

}  // namespace
