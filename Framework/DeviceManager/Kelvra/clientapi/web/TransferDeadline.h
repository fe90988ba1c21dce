#pragma once

#include <QtGlobal>

namespace LibClientApi {

/// The time an HTTP transfer may take altogether: a base plus a time per MiB of its payload, so
/// that a large file is given longer while a peer that drips a byte now and then cannot hold a
/// small one. The defaults give a small file a minute and a large one the time it takes at
/// 128 KiB/s on top. A plain value.
struct TransferDeadline {
    static constexpr int kDefaultBaseMs = 60000;
    static constexpr int kDefaultMsPerMiB = 8000;

    int baseMs = kDefaultBaseMs;
    int msPerMiB = kDefaultMsPerMiB;

    /// The milliseconds allowed to a transfer of `bytes` (parts of a MiB in proportion; negative
    /// values count as 0), at most the largest timer interval.
    int allowedMs(qint64 bytes) const;
};

}  // namespace LibClientApi
