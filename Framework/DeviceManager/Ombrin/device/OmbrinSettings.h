#pragma once

#include "devflags/DeveloperSettings.h"

// The developer settings of the projector plug-in. Each is read at its use, never cached, so a
// changed value counts from the next use; without a provider the defaults below apply.
// "drawSyncDelayMs" (Integer, 34) is made afresh where it is read (OmbrinDevice::imposeSyncDelayNow).
namespace OmbrinSettings {

inline const DeveloperSettings::Boolean ombrinCanvasUniformityBlends("ombrinCanvasUniformityBlends");
inline const DeveloperSettings::Boolean ombrinAcceptAnyFamilyId("ombrinAcceptAnyFamilyId");
inline const DeveloperSettings::Integer ombrinGeometryShowSaveTimeoutInMs("ombrinGeometryShowSaveTimeoutInMs", 60000);
inline const DeveloperSettings::Boolean ombrinInstrumentation("ombrinInstrumentation");
inline const DeveloperSettings::Boolean writeK7Qscript("writeK7Qscript");
inline const DeveloperSettings::Boolean dumpBlendImages("dumpBlendImages");
inline const DeveloperSettings::Boolean logBlendEncodingStats("logBlendEncodingStats");
inline const DeveloperSettings::Boolean optimizeFindBestBlendEncoding("optimizeFindBestBlendEncoding", true);
inline const DeveloperSettings::Boolean useUpdatedWarpHorizontalEncoding("useUpdatedWarpHorizontalEncoding");
inline const DeveloperSettings::Boolean dumpDownloadedFiles("dumpDownloadedFiles");
inline const DeveloperSettings::Boolean qxrSavesHardwareArtifacts("qxrSavesHardwareArtifacts");
inline const DeveloperSettings::Boolean daventaIgnoreFirmwareVersion("daventaIgnoreFirmwareVersion");
/// Lets an OEM projector show uploaded images as the caller asks, rather than one after the other.
inline const DeveloperSettings::Boolean daventaPermitAsynchronousImages("daventaPermitAsynchronousImages");

/// The key and default of the draw-synchronisation delay.
inline constexpr const char* kDrawSyncDelayMsKey = "drawSyncDelayMs";
inline constexpr int kDrawSyncDelayMsDefault = 34;

}  // namespace OmbrinSettings
