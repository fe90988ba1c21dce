#pragma once

#include "devflags/DeveloperSettings.h"

// The developer settings of the plug-in's HTTP transfers, read at every transfer. A projector
// that accepts a connection and then stalls would otherwise hold its caller for ever.
namespace OmbrinSettings {

/// Longest wait for the projector to accept the connection, in milliseconds.
inline const DeveloperSettings::Integer ombrinHttpConnectTimeoutMs("ombrinHttpConnectTimeoutMs", 10000);
/// A transfer that moves no byte, up or down, for this many milliseconds is ended.
inline const DeveloperSettings::Integer ombrinHttpStallTimeoutMs("ombrinHttpStallTimeoutMs", 60000);
/// A transfer ends once it has taken longer than this many milliseconds, plus
/// ombrinHttpDeadlineMsPerMiB for each MiB it sends or is announced to receive: a peer that
/// answers a byte now and then cannot hold its caller past that. The defaults give a small file a
/// minute and a large one the time it takes at 128 KiB/s on top.
inline const DeveloperSettings::Integer ombrinHttpDeadlineBaseMs("ombrinHttpDeadlineBaseMs", 60000);
inline const DeveloperSettings::Integer ombrinHttpDeadlineMsPerMiB("ombrinHttpDeadlineMsPerMiB", 8000);

}  // namespace OmbrinSettings
