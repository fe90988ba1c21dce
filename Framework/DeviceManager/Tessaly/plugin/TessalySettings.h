#pragma once

#include "devflags/DeveloperSettings.h"

// The developer settings of the media-server plug-in. Each object is made when the library is
// loaded and asks the installed provider at every read; the keys are the provider's keys.
// tessalyImageDirectory is the exception: the canvas code makes it each time it needs it, so
// that its default follows logging.ImageDirectory.
namespace TessalySettings {

// Discovery
using DeveloperSettings::developerMode;  // "developerMode": loopback interfaces are joined and offered
extern const DeveloperSettings::Integer tessalyMultiUserPresencePacketPort;
extern const DeveloperSettings::Integer tessalyDelayDiscoveryTime;     // ms, first wait of the list
extern const DeveloperSettings::Integer tessalyDelayDiscoveryBackoff;  // ms, pause after both listeners stop
/// The configured media-server address, offered first by discovery; every device writes it.
extern DeveloperConfig::String mediaServerAddress;

// Canvases
using DeveloperSettings::loggingImageDirectoryW;  // "logging.ImageDirectory"
/// "tessalyImageDirectory", its default the current value of logging.ImageDirectory; empty: no
/// diagnostic images.
DeveloperSettings::WString tessalyImageDirectory();
extern const DeveloperSettings::Boolean tessalyUseLayers;
extern const DeveloperSettings::Boolean tessalyPersistToDisk;
extern const DeveloperSettings::Boolean tessalyLazyGraphic;
extern const DeveloperSettings::Boolean tessalyActiveConnect;
extern const DeveloperSettings::Boolean tessalyIdentityDisconnect;
extern const DeveloperSettings::Boolean tessalyLazyWarpBlend;
extern const DeveloperSettings::Boolean tessalyUpdateSingleSite;
extern const DeveloperSettings::Boolean tessalyIgnoreWriteErrors;
extern const DeveloperSettings::Boolean tessalyPrepForWriting;
extern const DeveloperSettings::Boolean tessalyWriteBeforeSend;
extern const DeveloperSettings::Boolean tessalyCreateFromTemplate;
extern const DeveloperSettings::Boolean tessalyCreateBlocked;
extern const DeveloperSettings::Boolean tessalyAllowInconsistent;
extern const DeveloperSettings::Integer tessalyDelayBeforeRes;     // ms
extern const DeveloperSettings::Integer tessalyDelayAfterRes;      // ms
extern const DeveloperSettings::Integer tessalyDelayAfterTexture;  // ms
extern const DeveloperSettings::Integer tessalyDelayCanvasConfig;  // ms after configuring calls
extern const DeveloperSettings::Integer tessalyDelayFindLayer;     // ms between layer look-ups
extern const DeveloperSettings::Integer tessalyDelaySync;          // ms after a flush

// Blending
extern const DeveloperSettings::Double tessalyBlendGamma;

// Finder
extern const DeveloperSettings::Integer tessalyDelayStopSearching;  // ms

// Camera poses
extern const DeveloperSettings::Double tessalyPosesTranslationX;
extern const DeveloperSettings::Double tessalyPosesTranslationY;
extern const DeveloperSettings::Double tessalyPosesTranslationZ;
extern const DeveloperSettings::Double tessalyPosesYawDegrees;
extern const DeveloperSettings::Double tessalyPosesPitchDegrees;
extern const DeveloperSettings::Double tessalyPosesRollDegrees;
extern const DeveloperSettings::Double tessalyPosesScale;
extern const DeveloperSettings::Double tessalyPosesTargetDistance;
extern const DeveloperSettings::Double tessalyPosesGimbleNudge;

// Device
extern const DeveloperSettings::Boolean tessalyCaptureFromCameras;
extern const DeveloperSettings::Double unknownProjectorColorFrameRateInHz;

}  // namespace TessalySettings
