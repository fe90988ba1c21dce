#pragma once

#include "CrashRpt/Export.h"
#include <cstdint>
#include <string>
#include <utility>

/// What the program hands to crashInstall: who it is, where reports go and how they are made.
/// Text fields are borrowed for the call only; unused pointers are null.
struct CrashInstallInfo {
    uint32_t size = sizeof(CrashInstallInfo);  // must be sizeof(CrashInstallInfo)
    const wchar_t* appName = nullptr;          // required, not empty
    const wchar_t* appVersion = nullptr;
    const wchar_t* emailTo = nullptr;
    const wchar_t* emailSubject = nullptr;
    const wchar_t* url = nullptr;
    const wchar_t* senderFolder = nullptr;
    void* crashCallback = nullptr;
    int transportPriorities[3] = {-1, -1, -1};
    uint32_t flags = 0;  // without bit 0x2000 a report also holds the memory map of the process
    const wchar_t* privacyPolicyUrl = nullptr;
    const wchar_t* debugHelpLibrary = nullptr;
    uint32_t minidumpType = 0;
    const wchar_t* reportFolder = nullptr;  // required; created when missing
    const wchar_t* restartCommandLine = nullptr;
    const wchar_t* languageFile = nullptr;  // recorded only
};

/// The flag that keeps the memory map out of a report.
constexpr uint32_t CrashFlagNoMemoryMap = 0x2000;

/// Installs the crash handler for the whole process: on SIGSEGV, SIGABRT, SIGFPE, SIGILL or
/// SIGBUS it writes "<reportFolder>/crash-<pid>-<seconds since 1970>.txt" with the signal, the
/// name, the version and the call stack, then lets the signal take its default course.
/// 0 on success; non-zero for a wrong size, a missing report folder or application name, a
/// folder that cannot be made, or a handler that cannot be installed. A second install replaces
/// the first's settings. Call from one thread, before other threads crash.
extern "C" PLATFORMCRASHRPT_EXPORT int crashInstall(const CrashInstallInfo* info);
/// The second set-up step; the arguments are recorded. 0 on success.
extern "C" PLATFORMCRASHRPT_EXPORT int crashSetupStep(int a, int b);
/// Restores the handlers that were there before crashInstall. 0 on success, 1 when nothing was
/// installed.
extern "C" PLATFORMCRASHRPT_EXPORT int crashUninstall();

/// What tests see of the crash handler and how they steer it.
namespace CrashRptTesting {

/// Makes the next calls answer `install` and `setup` without installing anything (the record is
/// still kept); reset() returns to real installs.
PLATFORMCRASHRPT_EXPORT void scriptResults(int install, int setup);
/// A copy of the record of the last crashInstall call (its texts owned by the copy), or null.
PLATFORMCRASHRPT_EXPORT const CrashInstallInfo* lastInstall();
/// The arguments of the last crashSetupStep call, or (-1, -1).
PLATFORMCRASHRPT_EXPORT std::pair<int, int> lastSetupStep();
PLATFORMCRASHRPT_EXPORT int uninstallCount();
/// Whether the handler is installed now.
PLATFORMCRASHRPT_EXPORT bool isInstalled();
/// Forgets the record, the script and the counts (an installed handler stays).
PLATFORMCRASHRPT_EXPORT void reset();

}  // namespace CrashRptTesting
