#pragma once

#include "Devices/IDiagnostics.h"
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

class IFileSystem;

/// The folders of one diagnostics run. Complete only when `root` is not empty.
struct DiagnosticsFolders {
    std::wstring root;
    std::wstring diagnosticsFolder;
    std::wstring sessionFolder;
    std::wstring sessionName;
    std::wstring logFolder;
    std::wstring currentDataFolder;
    std::wstring tracesFolder;
    std::string currentTraceName;
    std::string defaultTraceName;
};

/// The diagnostics service: once per run it lays out <data>/Halvane/<product>/Diagnostics/
/// <session>/{logs,Traces}, writes the logging configuration when none exists, points the log
/// files at the session's log folder through "<APPNAME>_LOG_DIR", configures logging and
/// prunes old sessions. Then it answers where the folders are.
/// Thread rule: set up on one thread by create; afterwards any thread may ask (the fixed
/// folders never change; the current trace is guarded by a mutex).
class HalvaneDiagnostics : public Halvane::IDiagnostics {
public:
    /// A ready object, or null when the set-up failed (nothing is reported then).
    /// `fileSystem` is borrowed; null uses the process-wide FileSystem.
    static std::unique_ptr<HalvaneDiagnostics> create(const std::string& applicationName,
                                                      const std::string& applicationVersion, int sessionsToKeep,
                                                      IFileSystem* fileSystem);
    ~HalvaneDiagnostics() override;

    /// Lays out the folders and configures logging; called once by create.
    void initializeLogging();
    /// Whether the set-up finished and the diagnostics, session, log and traces folders exist.
    bool isValid() const;

    std::wstring getLoggingDirectory() const;
    std::wstring getDiagnosticsDirectory() const override;
    std::wstring getDatedDirectory() const override;
    std::wstring getTraceDataDirectory(const std::string& trace) const override;
    std::wstring getDataDirectory() const override;
    std::string getDefaultTraceName() const override;
    std::string getCurrentTraceName() const override;
    void setCurrentTrace(const std::string& trace) override;
    std::string createTrace(const std::string& prefix) override;
    /// Writes `text` as "logging.properties" into `folder`; silent when it cannot.
    virtual void writeLoggingProperties(const std::string& text, const std::wstring& folder);
    /// Deletes the oldest sessions so that at most max(count, 1) remain; never this run's.
    void keepNewestSessions(int count);

    /// The generated logging configuration for an application.
    static std::string loggingPropertiesText(const std::string& applicationName);
    /// "<name without blanks, upper-cased>_LOG_DIR".
    static std::wstring logFolderVariableName(const std::wstring& applicationName);
    /// The time a session folder's name stands for (local standard time), 0 when it is none.
    static std::time_t sessionTimeFromName(const std::string& name);
    /// The 19-character session name of a time: YYYY-MM-DD_hh-mm-ss, local time.
    static std::wstring sessionName(std::time_t time);

protected:
    HalvaneDiagnostics(const std::string& applicationName, const std::string& applicationVersion,
                       IFileSystem* fileSystem);

private:
    void requireValid() const;
    void requireTraces() const;
    std::wstring traceDataDirectory(const std::string& trace) const;

    std::time_t m_creationTime;
    DiagnosticsFolders m_folders;
    std::wstring m_logFolderVariable;
    std::wstring m_applicationName;
    std::wstring m_applicationVersion;
    mutable std::mutex m_traceMutex;  // guards currentTraceName and currentDataFolder
    IFileSystem* m_fileSystem;        // borrowed
};
