/*
 * Pins the key, default value and provider lookup of the Tessaly settings, and the names of the
 * Tessaly loggers. Tables of literals hold what is expected, and one test walks them twice: first
 * with no provider, for the defaults, then with a TestSettings object alive, for the values stored
 * in it. That object is never handed to a setting; its lifetime alone decides what the settings
 * read, so the order of statements in these tests matters.
 */
#include "DeviceManager/Tessaly/plugin/TessalyLoggers.h"
#include "DeviceManager/Tessaly/plugin/TessalySettings.h"
#include "TestSettings.h"

#include <gtest/gtest.h>

#include <string>

using namespace TessalySettings;

namespace {

// Holds a reference, so the test asks the very setting object the program uses, next to the key
// and default written out by hand.
struct IntegerCase {
    const DeveloperSettings::Integer& setting;
    const char* key;
    int value;
};
struct BooleanCase {
    const DeveloperSettings::Boolean& setting;
    const char* key;
    bool value;
};
struct DoubleCase {
    const DeveloperSettings::Double& setting;
    const char* key;
    double value;
};

// A default changed or a key renamed in the settings has to be changed here too. That is intended:
// stored configurations find their values by these exact strings.
const IntegerCase integers[] = {
    {tessalyMultiUserPresencePacketPort, "tessalyMultiUserPresencePacketPort", 7000},
    {tessalyDelayBeforeRes, "tessalyDelayBeforeRes", 2000},
    {tessalyDelayAfterRes, "tessalyDelayAfterRes", 2000},
    {tessalyDelayAfterTexture, "tessalyDelayAfterTexture", 2000},
    {tessalyDelayCanvasConfig, "tessalyDelayCanvasConfig", 0},
    {tessalyDelayFindLayer, "tessalyDelayFindLayer", 500},
    {tessalyDelaySync, "tessalyDelaySync", 100},
    {tessalyDelayStopSearching, "tessalyDelayStopSearching", 10},
    {tessalyDelayDiscoveryTime, "tessalyDelayDiscoveryTime", 4000},
    {tessalyDelayDiscoveryBackoff, "tessalyDelayDiscoveryBackoff", 300000},
};
// Both defaults occur, so the second pass, which stores the opposite, turns some settings on and
// others off.
const BooleanCase booleans[] = {
    {developerMode, "developerMode", false},
    {tessalyUseLayers, "tessalyUseLayers", false},
    {tessalyPersistToDisk, "tessalyPersistToDisk", true},
    {tessalyLazyGraphic, "tessalyLazyGraphic", true},
    {tessalyActiveConnect, "tessalyActiveConnect", true},
    {tessalyIdentityDisconnect, "tessalyIdentityDisconnect", false},
    {tessalyLazyWarpBlend, "tessalyLazyWarpBlend", true},
    {tessalyUpdateSingleSite, "tessalyUpdateSingleSite", false},
    {tessalyIgnoreWriteErrors, "tessalyIgnoreWriteErrors", true},
    {tessalyPrepForWriting, "tessalyPrepForWriting", false},
    {tessalyWriteBeforeSend, "tessalyWriteBeforeSend", false},
    {tessalyCreateFromTemplate, "tessalyCreateFromTemplate", false},
    {tessalyCreateBlocked, "tessalyCreateBlocked", false},
    {tessalyAllowInconsistent, "tessalyAllowInconsistent", false},
    {tessalyCaptureFromCameras, "tessalyCaptureFromCameras", false},
};
const DoubleCase doubles[] = {
    {tessalyBlendGamma, "tessalyBlendGamma", 2.2},
    {tessalyPosesTranslationX, "tessalyPosesTranslationX", 0.0},
    {tessalyPosesTranslationY, "tessalyPosesTranslationY", 0.0},
    {tessalyPosesTranslationZ, "tessalyPosesTranslationZ", 0.0},
    {tessalyPosesYawDegrees, "tessalyPosesYawDegrees", 0.0},
    {tessalyPosesPitchDegrees, "tessalyPosesPitchDegrees", 0.0},
    {tessalyPosesRollDegrees, "tessalyPosesRollDegrees", 0.0},
    {tessalyPosesScale, "tessalyPosesScale", 1.0},
    {tessalyPosesTargetDistance, "tessalyPosesTargetDistance", 1.0},
    {tessalyPosesGimbleNudge, "tessalyPosesGimbleNudge", 0.0001},
    {unknownProjectorColorFrameRateInHz, "unknownProjectorColorFrameRateInHz", 60.0},
};

}  // namespace

// Each setting answers its default without a provider, and the provider's value under its exact key.
TEST(TessalySettings, EachKeyHasItsDefaultAndReadsTheProvidersValue) {
    // This pass must come before the TestSettings object below, while no provider can answer in
    // place of the default.
    for (const auto& c : integers) {
        // The checks of all rows share the same source lines, so the trace adds the key to a
        // failure message.
        SCOPED_TRACE(c.key);
        // Compares the characters; two equal keys may well have different addresses.
        EXPECT_STREQ(c.setting.key(), c.key);
        EXPECT_EQ(c.setting.value(), c.value);
    }
    for (const auto& c : booleans) {
        SCOPED_TRACE(c.key);
        EXPECT_STREQ(c.setting.key(), c.key);
        EXPECT_EQ(c.setting.value(), c.value);
    }
    for (const auto& c : doubles) {
        SCOPED_TRACE(c.key);
        EXPECT_STREQ(c.setting.key(), c.key);
        EXPECT_DOUBLE_EQ(c.setting.value(), c.value);
    }
    // The one text setting here has no table, and its default is empty.
    EXPECT_STREQ(mediaServerAddress.key(), "mediaServerAddress");
    EXPECT_EQ(mediaServerAddress.value(), "");

    // From here to the end of the test this object answers the settings. It has to stop doing so
    // when destroyed, since the next tests begin by expecting no provider.
    TessalyTest::TestSettings settings;
    // Every stored value differs from its default, so a setting that ignored the provider would
    // fail: 7000 becomes 7001, true becomes false and 2.2 becomes 2.7.
    for (const auto& c : integers)
        settings.setValue(c.key, c.value + 1);
    for (const auto& c : booleans)
        settings.setValue(c.key, !c.value);
    for (const auto& c : doubles)
        settings.setValue(c.key, c.value + 0.5);
    for (const auto& c : integers)
        EXPECT_EQ(c.setting.value(), c.value + 1) << c.key;
    for (const auto& c : booleans)
        EXPECT_EQ(c.setting.value(), !c.value) << c.key;
    for (const auto& c : doubles)
        EXPECT_DOUBLE_EQ(c.setting.value(), c.value + 0.5) << c.key;
}

TEST(TessalySettings, TheConfiguredAddressIsWrittenThroughTheProvider) {
    mediaServerAddress.set("10.0.0.9");  // no provider: nothing kept
    // Also shows that the address set above was not held back for a provider that arrives later.
    EXPECT_EQ(mediaServerAddress.value(), "");
    TessalyTest::TestSettings settings;
    mediaServerAddress.set("10.0.0.9");
    EXPECT_EQ(mediaServerAddress.value(), "10.0.0.9");
    EXPECT_TRUE(mediaServerAddress.hasValue());
    // Clearing removes the entry instead of storing an empty text. hasValue can tell the two
    // apart, where value might answer empty for both.
    mediaServerAddress.clear();
    EXPECT_FALSE(mediaServerAddress.hasValue());
}

// The image folder follows logging.ImageDirectory until it has a value of its own.
TEST(TessalySettings, TheImageDirectoryDefaultsToTheLoggingImageDirectory) {
    EXPECT_STREQ(tessalyImageDirectory().key(), "tessalyImageDirectory");
    // With neither key set the answer is empty. The steps below go from the weakest source to the
    // strongest.
    EXPECT_EQ(tessalyImageDirectory().value(), L"");
    TessalyTest::TestSettings settings;
    settings.setValue("logging.ImageDirectory", std::wstring(L"/tmp/images/"));
    // The setting's own key is still missing here, so the answer comes from the logging key, and
    // it does so although the setting was already read once before.
    EXPECT_EQ(tessalyImageDirectory().value(), L"/tmp/images/");
    settings.setValue("tessalyImageDirectory", std::wstring(L"/tmp/canvases/"));
    // The logging key is still set to the other folder, which proves that the setting's own value
    // wins.
    EXPECT_EQ(tessalyImageDirectory().value(), L"/tmp/canvases/");
}

TEST(TessalyLoggers, CarryTheirNames) {
    // The names follow two prefixes, "DeviceManager.Tessaly" and "Framework.DeviceManager", so
    // none can be derived from the variable. Log configuration and the tests' captures select
    // loggers by these strings.
    const std::pair<const log4cxx::LoggerPtr&, const char*> cases[] = {
        {TessalyLoggers::automation, "DeviceManager.Tessaly.TessalyAutomation"},
        {TessalyLoggers::blendingInterface, "Framework.DeviceManager.TessalyBlendingInterface"},
        {TessalyLoggers::warpInterface, "Framework.DeviceManager.TessalyWarpInterface"},
        {TessalyLoggers::statusInterface, "Framework.DeviceManager.TessalyStatusInterface"},
        {TessalyLoggers::testPatternInterface, "Framework.DeviceManager.TessalyTestPatternInterface"},
        {TessalyLoggers::userTestPatternInterface, "Framework.DeviceManager.TessalyUserTestPatternInterface"},
        {TessalyLoggers::discovery, "DeviceManager.Tessaly.TessalyDiscovery"},
        {TessalyLoggers::healthPacket, "DeviceManager.Tessaly.TessalyHealthPacket"},
        {TessalyLoggers::multiUserPresencePacket, "DeviceManager.Tessaly.TessalyMultiUserPresencePacket"},
        {TessalyLoggers::image, "DeviceManager.Tessaly.Image"},
        {TessalyLoggers::viewport, "DeviceManager.Tessaly.TessalyViewport"},
    };
    for (const auto& c : cases) {
        // A null logger ends the test here, before the next line would call through it.
        ASSERT_NE(c.first, nullptr) << c.second;
        EXPECT_EQ(c.first->getName(), c.second);
    }
    // This one is a plain string and not a logger, so it is compared directly.
    EXPECT_STREQ(TessalyLoggers::deviceLoggerName, "DeviceManager.TessalyDevice");
}
