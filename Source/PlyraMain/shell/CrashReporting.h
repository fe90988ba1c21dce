#pragma once

#include "PlyraMain/Export.h"
#include <string>

/// Installs crash reporting for the whole process while it lives: a crash leaves its report in
/// the "Crash" folder of this run's diagnostics session. Nothing is installed under a debugger
/// or without working diagnostics. Made and destroyed on the main thread.
class PLYRAMAIN_EXPORT CrashReporting {
public:
    /// `smallReports` chooses reports without the memory map; `minidumpType` is passed through.
    CrashReporting(const std::string& applicationName, const std::string& applicationVersion, bool smallReports,
                   unsigned minidumpType);
    ~CrashReporting();
    // One object per installation: a copy would uninstall twice.
    CrashReporting(const CrashReporting&) = delete;
    CrashReporting& operator=(const CrashReporting&) = delete;

    bool isInstalled() const { return m_installed; }

    /// The install flags of each kind of report.
    static constexpr unsigned kSmallReportFlags = 0x2000;
    static constexpr unsigned kFullReportFlags = 0x1809FFF;

private:
    bool m_installed = false;
};
