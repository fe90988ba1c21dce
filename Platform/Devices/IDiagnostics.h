#pragma once

#include "Devices/Export.h"
#include <string>

namespace Halvane {

/// Where the diagnostics of this run go: the diagnostics folder, the session folder of the run,
/// its trace folders and the data folder of the current trace. The program's diagnostics
/// service implements it; device code reaches it through DeviceDiagnostics. Implementations
/// answer from any thread.
class PLATFORMDEVICES_EXPORT IDiagnostics {
public:
    /// The folder that holds the session folders.
    virtual std::wstring getDiagnosticsDirectory() const = 0;
    /// The session folder of this run.
    virtual std::wstring getDatedDirectory() const = 0;
    /// The data folder of the trace named `trace`.
    virtual std::wstring getTraceDataDirectory(const std::string& trace) const = 0;
    /// The data folder of the current trace.
    virtual std::wstring getDataDirectory() const = 0;
    virtual std::string getDefaultTraceName() const = 0;
    virtual std::string getCurrentTraceName() const = 0;
    virtual void setCurrentTrace(const std::string& trace) = 0;
    /// Makes a new time-stamped trace folder named after `prefix`; answers its name.
    virtual std::string createTrace(const std::string& prefix) = 0;
    virtual ~IDiagnostics();
};

}  // namespace Halvane
