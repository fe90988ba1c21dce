#pragma once

#include "System/Export.h"
#include <string>

// What the machine is: memory, operating system, video controller. The answers come from the
// kernel's and the distribution's files under a root folder ("/" for this machine; tests pass
// a fixture tree).
namespace Halvane::SystemInfo {

/// The answer of a query whose source cannot be read.
PLATFORMSYSTEM_EXPORT extern const std::wstring failedQueryText;  // "Failed query"

/// One property of one machine class, as text:
/// - "Win32_ComputerSystem" "TotalPhysicalMemory": the memory in bytes (MemTotal of
///   proc/meminfo, which counts kilobytes, times 1024);
/// - "Win32_OperatingSystem" "Caption" and "Version": PRETTY_NAME and VERSION_ID of
///   etc/os-release (else usr/lib/os-release);
/// - "Win32_VideoController" "Name" and "DriverVersion": of the first sys/class/drm/card<N>,
///   its driver with its PCI vendor and device numbers ("i915 (8086:3e92)") and
///   sys/module/<driver>/version.
/// Empty when the class has no instance (no video card) or the property no value;
/// failedQueryText when the source cannot be read or the class or property is unknown.
PLATFORMSYSTEM_EXPORT std::wstring queryProperty(const std::wstring& className, const std::wstring& property,
                                                 const std::string& root = "/");

/// Whether the backup utility known to crash the program's file dialogs is installed. It
/// exists only for the original platform, so the answer here is always false.
PLATFORMSYSTEM_EXPORT bool isConflictingBackupUtilityInstalled();

/// The resident memory of this process in bytes (proc/self/statm); 0 on failure.
PLATFORMSYSTEM_EXPORT std::size_t residentMemoryBytes();

}  // namespace Halvane::SystemInfo
