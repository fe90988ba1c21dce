#pragma once

#include <string>

namespace Halvane {

/// One property of one machine class as text (see SystemInfo::queryProperty): the value, the
/// empty text when the class has no instance, or "Failed query". `root` is "/" but for tests.
std::wstring queryWMIProperty(const std::wstring& className, const std::wstring& property,
                              const std::string& root = "/");

/// Logs the machine's memory, operating system and first video controller on the logger
/// "System" at INFO, four lines; no query runs while that level is off.
void logComputerInfo(const std::string& root = "/");

/// Whether a backup utility known to crash the file dialogs is installed.
bool isConflictingBackupUtilityInstalled();

/// The warning shown when it is.
std::wstring conflictingBackupUtilityWarning();

}  // namespace Halvane
