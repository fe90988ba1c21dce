/*
 * Ties the process's crash handler to this object's lifetime: the constructor installs it and the
 * destructor takes it out again. Each early return in the constructor leaves m_installed false,
 * and the destructor then does nothing.
 */
#include "PlyraMain/shell/CrashReporting.h"

#include "PlyraMain/shell/PlyraDiagnostics.h"
#include "Common/Utf.h"
#include "CrashRpt/CrashRpt.h"
#include "System/Debugger.h"
#include "System/ModulePath.h"

CrashReporting::CrashReporting(const std::string& applicationName, const std::string& applicationVersion,
                               bool smallReports, unsigned minidumpType) {
    if (Halvane::isDebuggerAttached())
        return;
    const std::wstring name = Common::utf8ToWide(applicationName);
    const std::wstring version = Common::utf8ToWide(applicationVersion);
    const std::string programFolder = Halvane::programDirectory();
    // With no program folder known the name stays empty, so that no path starting at the file
    // system's root is made up.
    const std::wstring languageFile =
        programFolder.empty() ? std::wstring() : Common::utf8ToWide(programFolder + "/crashrpt_lang_EN.ini");
    std::wstring reportFolder;
    try {
        reportFolder = PlyraDiagnostics::getCrashSubDirectory();
    } catch (...) {
        return;  // no diagnostics session, no place for reports: run on without
    }

    // The info holds bare pointers into the strings above, so those must stay alive and unchanged
    // until crashInstall returns.
    CrashInstallInfo info;
    info.appName = name.c_str();
    info.appVersion = version.c_str();
    info.flags = smallReports ? kSmallReportFlags : kFullReportFlags;
    info.privacyPolicyUrl = L"";
    info.minidumpType = minidumpType;
    info.reportFolder = reportFolder.c_str();
    info.languageFile = languageFile.c_str();
    if (crashInstall(&info) != 0)
        return;
    m_installed = crashSetupStep(2, 0) == 0;
}

CrashReporting::~CrashReporting() {
    if (m_installed)
        crashUninstall();
}
