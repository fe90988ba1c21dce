#pragma once

#include "Common/IniFile.h"

// The plug-in's settings file (OmbrinD.ini, meshSigningSettingsFile()) is read with the common
// INI reader, under the names the plug-in's code uses.
namespace Halvane::DeviceFramework2 {

using Common::iniSectionEntries;
using Common::isReadableByOthers;

}  // namespace Halvane::DeviceFramework2
