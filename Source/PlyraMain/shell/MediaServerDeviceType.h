#pragma once

#include "PlyraMain/Export.h"
#include <string>

class DeviceType;

/// The media-server device type, which the main window registers only where the developer
/// allows partially supported projectors. It comes from the media-server plug-in, loaded from the
/// device plug-in folder on first use and kept loaded (its devices live on); the plug-in hands it
/// out through its C entry "hvl_tessaly_device_type".
/// Thread rule: every function may be called from any thread; the first use loads once.

/// "libTessaly.so" in DeviceManager::devicePluginFolder().
PLYRAMAIN_EXPORT std::string mediaServerLibraryPath();
/// Opens the plug-in at `path` (it stays loaded) and answers its type; null, with the reason
/// logged, when it cannot be opened, lacks the entry or answers no type.
PLYRAMAIN_EXPORT const DeviceType* loadMediaServerDeviceType(const std::string& path);
/// The type from mediaServerLibraryPath(), loaded on the first call; null when it cannot be had.
PLYRAMAIN_EXPORT const DeviceType* mediaServerDeviceType();
