#pragma once

#include "devflags/DeveloperSettings.h"

// The developer settings of the plug-in's HTTP transfers, read at every transfer. A projector
// that accepts a connection and then stalls would otherwise hold its caller for ever.
namespace OmbrinSettings {

/// Longest wait for the projector to accept the connection, in milliseconds.
inline const DeveloperSettings::Integer ombrinHttpConnectTimeoutMs("ombrinHttpConnectTimeoutMs", 10000);
/// A transfer that moves no byte, up or down, for this many milliseconds is ended.
inline const DeveloperSettings::Integer ombrinHttpStallTimeoutMs("ombrinHttpStallTimeoutMs", 60000);

}  // namespace OmbrinSettings
