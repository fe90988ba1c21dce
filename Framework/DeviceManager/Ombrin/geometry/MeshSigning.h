#pragma once

#include <string>
#include <string_view>

// The signature a projector takes a JSON mesh with: HMAC-SHA-256 of the mesh text without its
// blanks (space, tab, line feed, carriage return, vertical tab), as padded base64. The key is a
// setting of the plug-in, `[MeshSigning] key=` (base64) in OmbrinD.ini in the settings folder
// ($XDG_CONFIG_HOME/Halvane/, else ~/.config/Halvane/). It has no default, it is read at each
// use and it is never logged. Safe from any thread.
namespace Halvane::DeviceFramework2 {

/// The settings file that holds the key.
std::string meshSigningSettingsFile();

/// The signature of `meshText`. Raises DeviceException "No mesh-signing key configured" when
/// the settings file names no usable key, or when group or others can read it (a log line
/// then names the file).
std::string signMeshText(std::string_view meshText);

}  // namespace Halvane::DeviceFramework2
