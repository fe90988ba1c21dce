#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The plug-in's own settings: KelvraDevice.ini in the settings folder ($XDG_CONFIG_HOME/Halvane/,
// else ~/.config/Halvane/), read at each use. It holds secrets (the service account, the mesh
// signing material): a file that group or others can read is refused, and a log line names it.
// Values are never logged. Nothing is kept; safe from any thread.
namespace Halvane::KelvraDevice {

/// The settings file of the plug-in; empty when there is no home folder.
std::string kelvraSettingsFile();

/// The entries of `[section]`, in file order (the first of a key counts for its readers);
/// none when the file is missing, cannot be read or is refused, in which case the log line says
/// "<what> refused: group or others can read <file>".
std::vector<std::pair<std::string, std::string>> readKelvraSettings(std::string_view section, std::string_view what);

/// The value of the first `key` of `entries`; none when it is not there.
std::optional<std::string> firstEntry(const std::vector<std::pair<std::string, std::string>>& entries,
                                      std::string_view key);

}  // namespace Halvane::KelvraDevice
