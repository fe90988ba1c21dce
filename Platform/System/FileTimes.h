#pragma once

#include "System/Export.h"
#include <cstdint>
#include <filesystem>
#include <optional>

namespace Halvane {

/// A point in time of the file system: seconds and nanoseconds since 1970 (UTC).
struct FileTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    bool operator<(const FileTime& other) const {
        return seconds != other.seconds ? seconds < other.seconds : nanoseconds < other.nanoseconds;
    }
    bool operator==(const FileTime& other) const {
        return seconds == other.seconds && nanoseconds == other.nanoseconds;
    }
};

/// When the file or folder was created, as the file system recorded it; empty when the path
/// does not exist or the file system keeps no creation time (callers then fall back to a time
/// of their own).
PLATFORMSYSTEM_EXPORT std::optional<FileTime> birthTime(const std::filesystem::path& path);

}  // namespace Halvane
