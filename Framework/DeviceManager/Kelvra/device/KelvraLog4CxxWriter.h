#pragma once

#include "DeviceManager/Kelvra/clientapi/LogManager.h"
#include <log4cxx/logger.h>
#include <string>

namespace Halvane::KelvraDevice {

/// Turns the client library's log entries into log4cxx events on one logger:
/// "<file>@<line>{source: <source> | typeID: <type name>(<id>) | errorCode: <code>} - <message>",
/// at the level the library's level maps to (0 TRACE, 1 DEBUG, 2 and 3 INFO, 4 WARN, 5 ERROR,
/// any other nothing). It keeps nothing but the logger, so the manager may call it from any
/// thread.
class KelvraLog4CxxWriter : public LibKelvra::ILogWriter {
public:
    /// HalvaneExceptionRuntime "logger cannot be nullptr" for a null logger.
    explicit KelvraLog4CxxWriter(log4cxx::LoggerPtr logger);
    ~KelvraLog4CxxWriter() override;

    /// The manager's call: `file` and `line` are the library's place, which travels in the text.
    void log(const char* source, const char* file, int line, unsigned int typeId, unsigned int errorCode, int level,
             const char* message) override;

    /// "Engineering", "Operational", "Maintenance", "Security", "Event" or "Undefined", then the
    /// id in parentheses.
    static std::string typeText(unsigned int typeId);

private:
    log4cxx::LoggerPtr m_logger;
};

/// The lowest level the client library should pass on for `logger`: 0 when it traces, 1 for
/// debug, 2 for info, 4 for warnings, 5 for errors, else 2.
int clientLibraryLevelFor(const log4cxx::LoggerPtr& logger);

/// Hands the client library's log to the plug-in's logger "DeviceManager.KelvraDevice.Communication":
/// makes the process's one writer (on the first call), lists it once with the library's log
/// manager and sets the manager's level from the logger's level now. The writer leaves the
/// manager's list when the plug-in is unloaded (or the process ends), before it goes.
/// Thread-safe; the device runs it once per process, at its first construction.
void setUpClientLibraryLogging();

/// Lists `writer` with `manager` while it lives and takes it off the list when it goes, after
/// any call in progress has returned.
class LogWriterRegistration {
public:
    LogWriterRegistration(LibKelvra::CLogManager& manager, LibKelvra::ILogWriter& writer);
    ~LogWriterRegistration();
    LogWriterRegistration(const LogWriterRegistration&) = delete;
    LogWriterRegistration& operator=(const LogWriterRegistration&) = delete;

private:
    LibKelvra::CLogManager& m_manager;
    LibKelvra::ILogWriter& m_writer;
};

}  // namespace Halvane::KelvraDevice
