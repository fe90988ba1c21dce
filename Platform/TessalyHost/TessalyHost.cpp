/*
 * Picks the host module's path from the environment or else from the program's own folder, without
 * checking that the file exists.
 */
#include "TessalyHost/TessalyHost.h"

#include "System/ModulePath.h"
#include <cstdlib>

namespace Halvane::TessalyHost {

std::string tessalyHostModulePath() {
    if (const char* path = std::getenv("HALVANE_TESSALY_HOST"); path && *path)
        return path;
    return programDirectory() + "/libTessalyHost.so";
}

}  // namespace Halvane::TessalyHost
