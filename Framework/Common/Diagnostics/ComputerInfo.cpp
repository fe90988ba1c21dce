#include "Common/Diagnostics/ComputerInfo.h"

#include "Common/Utf.h"
#include "System/SystemInfo.h"
#include <log4cxx/logger.h>
#include <cerrno>
#include <cstdlib>

namespace {

log4cxx::LoggerPtr systemLog = log4cxx::Logger::getLogger("System");

/// The memory in whole kilobytes, or the failure text as it came.
std::wstring kilobytes(const std::wstring& bytes) {
    if (bytes.empty() || bytes.find_first_not_of(L"0123456789") != std::wstring::npos)
        return bytes;
    errno = 0;
    const unsigned long long value = std::wcstoull(bytes.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return bytes;
    return std::to_wstring(value / 1024);
}

}  // namespace

namespace Halvane {

std::wstring queryWMIProperty(const std::wstring& className, const std::wstring& property, const std::string& root) {
    return SystemInfo::queryProperty(className, property, root);
}

void logComputerInfo(const std::string& root) {
    using Common::wideToUtf8;
    if (systemLog->isInfoEnabled())
        LOG4CXX_INFO(systemLog, "Total RAM in System: " << wideToUtf8(kilobytes(queryWMIProperty(
                                                               L"Win32_ComputerSystem", L"TotalPhysicalMemory", root)))
                                                        << " KB");
    if (systemLog->isInfoEnabled()) {
        const std::wstring caption = queryWMIProperty(L"Win32_OperatingSystem", L"Caption", root);
        const std::wstring version = queryWMIProperty(L"Win32_OperatingSystem", L"Version", root);
        LOG4CXX_INFO(systemLog, wideToUtf8(caption) << " Version: " << wideToUtf8(version));
    }
    if (systemLog->isInfoEnabled())
        LOG4CXX_INFO(systemLog, "Video Controller Name: "
                                    << wideToUtf8(queryWMIProperty(L"Win32_VideoController", L"Name", root)));
    if (systemLog->isInfoEnabled())
        LOG4CXX_INFO(systemLog, "Video Controller Driver Version: "
                                    << wideToUtf8(queryWMIProperty(L"Win32_VideoController", L"DriverVersion", root)));
}

bool isConflictingBackupUtilityInstalled() {
    return SystemInfo::isConflictingBackupUtilityInstalled();
}

std::wstring conflictingBackupUtilityWarning() {
    return L"Plyra has detected that this machine has Rescuon Backup utility installed. This is known to cause "
           L"conflict with Plyra. As a result, the software might crash when you open Windows Explorer from within "
           L"Plyra (e.g. when opening a file).";
}

}  // namespace Halvane
