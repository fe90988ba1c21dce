#include "DeviceManager/Kelvra/clientapi/web/TransferDeadline.h"

#include <algorithm>
#include <limits>

namespace LibClientApi {

int TransferDeadline::allowedMs(qint64 bytes) const {
    constexpr long double kMiB = 1024.0L * 1024.0L;
    constexpr long double kMost = std::numeric_limits<int>::max();
    // In long double, 2^63 bytes at 2^31 ms per MiB stay far inside the range before the clamp.
    const long double extra = static_cast<long double>(std::max<qint64>(0, bytes)) * std::max(0, msPerMiB) / kMiB;
    const long double total = std::max(0, baseMs) + extra;
    return static_cast<int>(std::min(total, kMost));
}

}  // namespace LibClientApi
