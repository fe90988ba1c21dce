#pragma once

#include <string>
#include <string_view>

namespace PlyraControl {

/// Replaces the file at `path` (UTF-8) by `bytes` as one step: the bytes go to a new file in
/// the same folder, every write, the flush to disk and the close are checked, and only then is
/// the new file renamed over the old one. A symbolic link is followed: the file it names is
/// replaced and the link stays. An existing file keeps its permissions, and its owner and group
/// where the process may set them (a warning otherwise); one this process may not open for
/// writing is refused. A text longer than the process's file size limit is refused before
/// anything is written (the write past the limit would end the program). Any failure raises
/// PlyraException kind 7 with an empty message; the old file is then untouched and no
/// temporary file is left behind.
/// A regular file that a rename would replace rather than write through is written in place:
/// a file with more than one name, a writable file in a folder that refuses the new file, and
/// a file mounted over its name (a bind mount), which a rename cannot replace. Room for the
/// whole text is reserved first, so that a full file system refuses the save with the old text
/// whole; the old text is then overwritten from its start and the rest of it cut off. Only a
/// failure of the device itself while it writes may leave such a file part written.
/// A node that is not a regular file (a device, a pipe) is written through as opening it for
/// writing does: truncated, then written. A pipe without a reader is refused, and one whose
/// reader leaves fails the write (it does not end the program).
void writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace PlyraControl
