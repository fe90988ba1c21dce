#pragma once

#include "Devices/Export.h"
#include "Devices/IDiagnostics.h"
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The diagnostics instance the device libraries write into, and the writers of time-stamped
// data files in its current data folder. Safe from any thread.
namespace Halvane::DeviceDiagnostics {

/// Makes `instance` the one the writers use (null: none).
PLATFORMDEVICES_EXPORT void setGlobalDiagnosticsInstance(std::shared_ptr<IDiagnostics> instance);
PLATFORMDEVICES_EXPORT std::shared_ptr<IDiagnostics> getGlobalDiagnosticsInstance();

/// Writes `bytes` into "<data folder>/<YYYY-MM-DD_hh-mm-ss-mmm>_<name>" (local time) and
/// answers the path. Every character of `name` outside A-Z, a-z, 0-9, ".", "_" and "-" becomes
/// "_"; a name that is then empty, "." or "..", no instance, a data folder the instance cannot
/// give, or a failed write give a WARN and the empty path. Never throws.
PLATFORMDEVICES_EXPORT std::wstring writeTimestampedDiagnosticsDataFile(const std::wstring& name,
                                                                        const std::vector<uint8_t>& bytes);
PLATFORMDEVICES_EXPORT std::wstring writeTimestampedDiagnosticsDataFile(const std::wstring& name, const void* bytes,
                                                                        size_t count);
/// The path the writers would use for `name` now; nothing is written. Empty as above.
PLATFORMDEVICES_EXPORT std::wstring createTimestampedDiagnosticsDataFilename(const std::wstring& name);

/// `name` with every character outside A-Z, a-z, 0-9, ".", "_" and "-" replaced by "_".
PLATFORMDEVICES_EXPORT std::wstring sanitizeDiagnosticsName(const std::wstring& name);

/// Makes the writers read the time from `clock` (null: the system clock); for tests.
PLATFORMDEVICES_EXPORT void setClockForTesting(std::function<std::chrono::system_clock::time_point()> clock);

}  // namespace Halvane::DeviceDiagnostics
