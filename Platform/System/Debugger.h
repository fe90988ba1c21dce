#pragma once

#include "System/Export.h"
#include <string_view>

namespace Halvane {

/// Whether a debugger (any tracer) is attached to this process: the tracer's process id in
/// /proc/self/status is not 0.
PLATFORMSYSTEM_EXPORT bool isDebuggerAttached();
/// The "TracerPid:" value of a process status text; 0 when the line is missing or unreadable.
PLATFORMSYSTEM_EXPORT long tracerPidFromStatus(std::string_view statusText);

}  // namespace Halvane
