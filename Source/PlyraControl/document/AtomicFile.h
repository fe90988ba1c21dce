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
/// What a rename would replace rather than write through is written in place instead, through a
/// truncating open with every write and the flush checked: a node that is not a regular file (a
/// device, a pipe), a file with more than one name, and a writable file in a folder that refuses
/// the new file. A pipe without a reader is refused, and one whose reader leaves fails the
/// write (it does not end the program). A failure there raises kind 7 as well, but may leave the
/// file part written.
void writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace PlyraControl
