#pragma once

#include "Common/Export.h"
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The plug-ins' own settings files (OmbrinD.ini, KelvraDevice.ini) as INI text, read as it
// stands: no escapes, no continuation lines. Nothing here keeps state; safe from any thread.
namespace Common {

/// The (key, value) entries of every `[section]` of the text, in file order, each trimmed of
/// blanks. A UTF-8 byte-order mark before the first line is skipped; lines that start with ';'
/// or '#' are comments; a line of the section without '=' is skipped. Section names match
/// exactly, after trimming.
COMMON_LOCAL std::vector<std::pair<std::string, std::string>> iniSectionEntries(std::istream& in,
                                                                                std::string_view section);

/// Whether group or others may read the file at `path`, whose secrets are for its owner only;
/// false for a file that cannot be examined.
COMMON_LOCAL bool isReadableByOthers(const std::string& path);

}  // namespace Common
