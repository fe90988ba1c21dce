#include "DeviceManager/Ombrin/commands/DaventaCommandSupport.h"
#include "devflags/DeveloperSettings.h"
#include <string>

namespace Halvane::DeviceFramework2 {

// The built-in camera's commands (capture, exposure, auto colour matching) are filed here,
// each through registerGuardedCmdHandler, once the camera is supported; until then the device
// answers none of them.
void DaventaDevice::installCameraCmdHandlers() {}

int DaventaDevice::cameraDefaultTimeoutMs() {
    return DeveloperSettings::Integer("oculon_defaultTimeoutMs", 10000).value();
}

std::string DaventaDevice::cameraResolutionText(const Resolution& resolution) {
    return std::to_string(resolution.width) + "x" + std::to_string(resolution.height);
}

}  // namespace Halvane::DeviceFramework2
