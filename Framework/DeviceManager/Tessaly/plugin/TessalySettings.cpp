/*
 * Holds the plug-in's tunable values as named settings, most of them paired with a default. They
 * are constructed from top to bottom while the library loads, except the image directory, which is
 * built on demand. The string is the key a setting is known by, so changing it detaches values
 * stored under the old one.
 */
#include "DeviceManager/Tessaly/plugin/TessalySettings.h"

namespace TessalySettings {

// A port has to fit in 16 bits, at most 65535, and the type does not ensure that: the same Integer
// holds 300000 below.
const DeveloperSettings::Integer tessalyMultiUserPresencePacketPort("tessalyMultiUserPresencePacketPort", 7000);
const DeveloperSettings::Integer tessalyDelayDiscoveryTime("tessalyDelayDiscoveryTime", 4000);
const DeveloperSettings::Integer tessalyDelayDiscoveryBackoff("tessalyDelayDiscoveryBackoff", 300000);
// Unlike its neighbours this one is not const, is a DeveloperConfig type and names no default
// here.
DeveloperConfig::String mediaServerAddress("mediaServerAddress");

DeveloperSettings::WString tessalyImageDirectory() {
    // Being a function, this reads nothing during static initialisation, when
    // loggingImageDirectoryW might not be constructed yet. The default is handed over as a
    // callable instead of a fixed string, and each call returns a new setting object.
    return DeveloperSettings::WString("tessalyImageDirectory", [] { return loggingImageDirectoryW.value(); });
}
const DeveloperSettings::Boolean tessalyUseLayers("tessalyUseLayers", false);
const DeveloperSettings::Boolean tessalyPersistToDisk("tessalyPersistToDisk", true);
const DeveloperSettings::Boolean tessalyLazyGraphic("tessalyLazyGraphic", true);
const DeveloperSettings::Boolean tessalyActiveConnect("tessalyActiveConnect", true);
const DeveloperSettings::Boolean tessalyIdentityDisconnect("tessalyIdentityDisconnect", false);
const DeveloperSettings::Boolean tessalyLazyWarpBlend("tessalyLazyWarpBlend", true);
const DeveloperSettings::Boolean tessalyUpdateSingleSite("tessalyUpdateSingleSite", false);
const DeveloperSettings::Boolean tessalyIgnoreWriteErrors("tessalyIgnoreWriteErrors", true);
const DeveloperSettings::Boolean tessalyPrepForWriting("tessalyPrepForWriting", false);
const DeveloperSettings::Boolean tessalyWriteBeforeSend("tessalyWriteBeforeSend", false);
const DeveloperSettings::Boolean tessalyCreateFromTemplate("tessalyCreateFromTemplate", false);
const DeveloperSettings::Boolean tessalyCreateBlocked("tessalyCreateBlocked", false);
const DeveloperSettings::Boolean tessalyAllowInconsistent("tessalyAllowInconsistent", false);
// Neither the names nor the values of these delays state a unit; check the code that waits on them
// before changing one.
const DeveloperSettings::Integer tessalyDelayBeforeRes("tessalyDelayBeforeRes", 2000);
const DeveloperSettings::Integer tessalyDelayAfterRes("tessalyDelayAfterRes", 2000);
const DeveloperSettings::Integer tessalyDelayAfterTexture("tessalyDelayAfterTexture", 2000);
const DeveloperSettings::Integer tessalyDelayCanvasConfig("tessalyDelayCanvasConfig", 0);
const DeveloperSettings::Integer tessalyDelayFindLayer("tessalyDelayFindLayer", 500);
const DeveloperSettings::Integer tessalyDelaySync("tessalyDelaySync", 100);

const DeveloperSettings::Double tessalyBlendGamma("tessalyBlendGamma", 2.2);

const DeveloperSettings::Integer tessalyDelayStopSearching("tessalyDelayStopSearching", 10);

// Zero offsets, zero angles and a scale of 1.0 together form a transform that leaves a pose
// unchanged.
const DeveloperSettings::Double tessalyPosesTranslationX("tessalyPosesTranslationX", 0.0);
const DeveloperSettings::Double tessalyPosesTranslationY("tessalyPosesTranslationY", 0.0);
const DeveloperSettings::Double tessalyPosesTranslationZ("tessalyPosesTranslationZ", 0.0);
// The three angles are in degrees, whereas the standard trigonometric functions take radians: 90
// here corresponds to about 1.5708 there.
const DeveloperSettings::Double tessalyPosesYawDegrees("tessalyPosesYawDegrees", 0.0);
const DeveloperSettings::Double tessalyPosesPitchDegrees("tessalyPosesPitchDegrees", 0.0);
const DeveloperSettings::Double tessalyPosesRollDegrees("tessalyPosesRollDegrees", 0.0);
const DeveloperSettings::Double tessalyPosesScale("tessalyPosesScale", 1.0);
const DeveloperSettings::Double tessalyPosesTargetDistance("tessalyPosesTargetDistance", 1.0);
// Small but not zero, unlike the offsets and angles above.
const DeveloperSettings::Double tessalyPosesGimbleNudge("tessalyPosesGimbleNudge", 0.0001);

const DeveloperSettings::Boolean tessalyCaptureFromCameras("tessalyCaptureFromCameras", false);
// A rate, not a period: 60.0 Hz means about 16.7 ms per frame, and code that divides by it needs a
// value other than zero.
const DeveloperSettings::Double unknownProjectorColorFrameRateInHz("unknownProjectorColorFrameRateInHz", 60.0);

}  // namespace TessalySettings
