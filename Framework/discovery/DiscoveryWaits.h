#pragma once

#include "discovery/Export.h"
#include <atomic>

namespace Halvane {
namespace DeviceFramework2 {
namespace Discovery {

/// The fixed waits of this library in one place, so that tests can shorten them. Read at
/// every use.
struct DEVICEFINDER_EXPORT DiscoveryWaits {
    /// How long the manual search waits for each address to accept (500 ms).
    std::atomic<int> socketTimeoutMs{500};
    /// How long a DNS-SD browse listens (5000 ms).
    std::atomic<int> browseTimeoutMs{5000};
    /// How long one resolve or address query may take (2000 ms).
    std::atomic<int> resolveTimeoutMs{2000};

    static DiscoveryWaits& instance();
};

}  // namespace Discovery
}  // namespace DeviceFramework2
}  // namespace Halvane
