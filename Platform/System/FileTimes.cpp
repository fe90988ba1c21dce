#include "System/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace Halvane {

std::optional<FileTime> birthTime(const std::filesystem::path& path) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BTIME, &info) != 0)
        return std::nullopt;
    if (!(info.stx_mask & STATX_BTIME))
        return std::nullopt;
    return FileTime{static_cast<std::int64_t>(info.stx_btime.tv_sec), info.stx_btime.tv_nsec};
}

}  // namespace Halvane
