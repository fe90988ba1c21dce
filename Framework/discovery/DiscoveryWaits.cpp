#include "discovery/DiscoveryWaits.h"

namespace Halvane {
namespace DeviceFramework2 {
namespace Discovery {

DiscoveryWaits& DiscoveryWaits::instance() {
    static DiscoveryWaits waits;
    return waits;
}

}  // namespace Discovery
}  // namespace DeviceFramework2
}  // namespace Halvane
