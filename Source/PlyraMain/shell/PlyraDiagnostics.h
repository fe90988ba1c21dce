#pragma once

#include "PlyraMain/Export.h"
#include <memory>
#include <string>

class HalvaneDiagnostics;

/// The application's one diagnostics service and its folders. The first call (the launcher's,
/// on the main thread before other threads exist) creates it for "Halvane Plyra" 2.11, keeping
/// 10 sessions, and hands it to the device libraries. Not locked: see the first call.
namespace PlyraDiagnostics {

/// The service, created on first use; empty when it could not be set up.
PLYRAMAIN_EXPORT std::shared_ptr<HalvaneDiagnostics> instance();
/// Whether the service exists and is valid; never throws.
PLYRAMAIN_EXPORT bool initialize();
// The folders of this run; each throws HalvaneException "Invalid diagnostics" without a
// valid service.
PLYRAMAIN_EXPORT std::wstring getDatedDirectory();
/// The session folder joined with "Crash", where crash reports go.
PLYRAMAIN_EXPORT std::wstring getCrashSubDirectory();
/// The data folder of the current trace.
PLYRAMAIN_EXPORT std::wstring getDataSubDirectory();
PLYRAMAIN_EXPORT std::wstring getLoggingSubDirectory();

}  // namespace PlyraDiagnostics
