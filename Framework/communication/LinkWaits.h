#pragma once

#include "communication/Export.h"
#include <atomic>
#include <chrono>

namespace Halvane {
namespace DeviceFramework2 {
namespace Communication {

/// The fixed waits of this library in one place, so that tests can shorten them. Read at
/// every use; set them before the objects that use them start working.
struct DEVICELINK_EXPORT LinkWaits {
    /// How long a WebSocket connect waits for the socket (10000 ms).
    std::atomic<int> connectTimeoutMs{10000};
    /// How long the TCP client waits for an answer after a write (10000 ms).
    std::atomic<int> tcpReplyTimeoutMs{10000};
    /// The TCP client's connect time-out when none is given (10000 ms).
    std::atomic<int> tcpDefaultConnectTimeoutMs{10000};
    /// The TCP client's pause between connection tests (1000 ms).
    std::atomic<int> tcpRetryPauseMs{1000};

    static LinkWaits& instance();
};

}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane
