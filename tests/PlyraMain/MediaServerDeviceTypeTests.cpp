/*
 * Checks how the plug-in library path follows an environment variable, and what loading a library
 * yields: one shared device type with its names, builder and locator, or null together with a log
 * entry that tells the failure.
 */
#include "PlyraMain/shell/MediaServerDeviceType.h"
#include "DeviceHub/DeviceType.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The main window takes the media-server type from the build's own plug-in by its C entry, and
// refuses libraries that are not there or have no such entry.

namespace {

const char* const kLogger = "Plyra.PlyraMain.MediaServerDeviceType";

TEST(MediaServerDeviceType, TheLibraryIsTheDevicePluginFoldersTessaly) {
    const char* set = std::getenv("HALVANE_DEVICE_PLUGIN_DIR");
    // Copied before the setenv below, because changing the environment may invalidate the pointer
    // that getenv returned.
    const std::string previous = set ? set : "";
    setenv("HALVANE_DEVICE_PLUGIN_DIR", "/elsewhere/plugins", 1);
    EXPECT_EQ(mediaServerLibraryPath(), "/elsewhere/plugins/libTessaly.so");
    // The variable belongs to the whole process, so it is put back for later tests; one that was
    // not set is removed again, not left as an empty string.
    if (set)
        setenv("HALVANE_DEVICE_PLUGIN_DIR", previous.c_str(), 1);
    else
        unsetenv("HALVANE_DEVICE_PLUGIN_DIR");
}

TEST(MediaServerDeviceType, ThePluginOfTheBuildAnswersVexa) {
    const DeviceType* type = loadMediaServerDeviceType(TESSALY_MODULE_PATH);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(loadMediaServerDeviceType(TESSALY_MODULE_PATH), type) << "one type per loaded plug-in";
    EXPECT_EQ(type->getName(), L"Vexa");
    EXPECT_EQ(type->getVersion(), L"0.1");
    EXPECT_EQ(type->getCategory(), L"Tessaly");
    EXPECT_NE(type->getBuilder(), nullptr);
    EXPECT_NE(type->getLocator(), nullptr);
}

TEST(MediaServerDeviceType, LibrariesThatCannotBeOpenedOrHaveNoEntryGiveNone) {
    PlyraTest::LogCapture log(kLogger);
    EXPECT_EQ(loadMediaServerDeviceType("/nonexistent/libTessaly.so"), nullptr);
    EXPECT_TRUE(log.contains("The media-server plug-in /nonexistent/libTessaly.so cannot be loaded"));
    // A path that exists but lacks the entry also gives null, so only the log text tells the two
    // failures apart.
    EXPECT_EQ(loadMediaServerDeviceType(PHANTOMPROJECTOR_MODULE_PATH), nullptr);
    EXPECT_TRUE(log.contains("lacks the media-server device type"));
}

}  // namespace
