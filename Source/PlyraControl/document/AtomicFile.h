#pragma once

#include <string>
#include <string_view>

namespace PlyraControl {

/// Replaces the file at `path` (UTF-8) by `bytes` as one step: the bytes go to a new file in
/// the same folder, every write, the flush to disk and the close are checked, and only then is
/// the new file renamed over the old one. A symbolic link is followed: the file it names is
/// replaced and the link stays. An existing file keeps its permissions, and its owner and group
/// where the process may set them (a warning otherwise); one this process may not open for
/// writing is refused. Any failure raises PlyraException kind 7 with an empty message; the old
/// file is then untouched and no temporary file is left behind.
void writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace PlyraControl
