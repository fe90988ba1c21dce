#pragma once

#include "System/Export.h"
#include <functional>
#include <string_view>

// The debugger output: the lines a library writes for whoever watches the process, not into its
// logs. Here they go to standard error when HALVANE_DEBUG_OUTPUT is "1" (read at each line) and
// are dropped otherwise; a test installs a sink of its own to read them.
namespace Halvane {

/// Receives each text as it was written, on the writing thread.
using DebugOutputSink = std::function<void(std::string_view text)>;

/// Writes `text` as it stands (the writer adds its own line end) to the installed sink, else to
/// standard error when HALVANE_DEBUG_OUTPUT is "1". May be called from any thread; the sink is
/// called with no lock held.
PLATFORMSYSTEM_EXPORT void outputDebugString(std::string_view text);
/// Installs `sink` in place of the default (an empty sink restores the default) and returns the
/// one it replaces. Texts written while the sink changes reach the old or the new one.
PLATFORMSYSTEM_EXPORT DebugOutputSink setDebugOutputSink(DebugOutputSink sink);

}  // namespace Halvane
