#pragma once

#include "communication/Export.h"
#include <string>
#include <vector>

namespace Halvane {
namespace DeviceFramework2 {
namespace Communication {

/// The whole content of the file as raw bytes; empty when it cannot be opened.
DEVICELINK_EXPORT std::vector<char> readFile(const std::string& path);

}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane
