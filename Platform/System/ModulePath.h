#pragma once

#include "System/Export.h"
#include <string>

namespace Halvane {

/// The full path of the running program (the target of /proc/self/exe); empty on failure.
PLATFORMSYSTEM_EXPORT std::string programPath();
/// The folder of the running program, without a trailing "/"; empty on failure.
PLATFORMSYSTEM_EXPORT std::string programDirectory();
/// The full path of the loaded module (program or shared library) that holds `address`;
/// empty when no module holds it.
PLATFORMSYSTEM_EXPORT std::string modulePath(const void* address);

}  // namespace Halvane
