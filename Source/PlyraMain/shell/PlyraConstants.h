#pragma once

#include "PlyraMain/Export.h"
#include <QString>

/// The fixed names, version and resource paths of the application.
namespace PlyraConstants {

/// "Halvane Plyra".
PLYRAMAIN_EXPORT QString productName();
/// The same as productName: the Qt application name (it names the settings store and the
/// diagnostics folders) and the title of every message box.
PLYRAMAIN_EXPORT QString applicationName();
/// "2.11".
PLYRAMAIN_EXPORT QString applicationVersion();
/// "Plyra 2.11".
PLYRAMAIN_EXPORT QString applicationNameAndVersion();
/// The engineering-build label of the splash screen; empty in a release build.
PLYRAMAIN_EXPORT QString engineeringBuild();
PLYRAMAIN_EXPORT QString iconResourcePath();
PLYRAMAIN_EXPORT QString splashScreenResourcePath();
/// "Offline", the location text of projectors used offline.
PLYRAMAIN_EXPORT QString offlineProjectorLocationDescriptionText();

}  // namespace PlyraConstants
