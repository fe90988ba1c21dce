#pragma once

#include <QThread>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace LibKelvra {

class CLogManager;
class CLogWriter_Console;
class ILogWriter;

/// One destination of the library's log. The manager calls a writer from any thread, but
/// never from two at once.
class ILogWriter {
public:
    virtual ~ILogWriter() = default;
    virtual void log(const char* source, const char* function, int line, unsigned int typeId, unsigned int errorCode,
                     int level, const char* message) = 0;
};

/// The console writer: one line per call on its C stream.
class CLogWriter_Console : public ILogWriter {
public:
    /// Writes to `stream`; when `manager` is given, the destructor unregisters it there.
    explicit CLogWriter_Console(std::FILE* stream, CLogManager* manager = nullptr);
    ~CLogWriter_Console() override;
    void log(const char* source, const char* function, int line, unsigned int typeId, unsigned int errorCode, int level,
             const char* message) override;

private:
    std::FILE* m_stream;
    CLogManager* m_manager;
};

/// One stored log entry.
struct SLogEntryData {
    std::int64_t time = 0;  ///< milliseconds since 1970-01-01 00:00 UTC
    std::string source;
    std::string function;
    std::int32_t line = 0;
    std::uint32_t typeId = 0;
    std::uint32_t errorCode = 0;
    std::int32_t level = 0;
    std::string message;
};

/// The log store as the manager uses it.
class ILogStore {
public:
    virtual ~ILogStore() = default;
    virtual void write(const char* source, const char* function, int line, unsigned int typeId, unsigned int errorCode,
                       int level, const char* message) = 0;
    virtual void endQuery() = 0;
    /// Fills `entry` and returns 1 while there is one.
    virtual int nextEntry(SLogEntryData& entry) = 0;
    virtual bool isOpen() = 0;
    virtual void reopen() = 0;
};

/// A report over the stored entries.
class ILogReport {
public:
    virtual ~ILogReport() = default;
    /// 1 on success.
    virtual int open() = 0;
    virtual void process(const SLogEntryData& entry) = 0;
    virtual void close() = 0;
};

/// The library's log: drops calls below its level and hands the rest to the registered writers
/// (to the console while there are none) and to the store, keeping a short backlog while the
/// store is not open. `log` and the writer registration may be called from any thread; a report
/// run happens on the manager's own thread.
class CLogManager : public QThread {
public:
    enum ELogLevel : int { Trace = 0, Debug = 1, Info = 2, Notice = 3, Warning = 4, Error = 5 };
    using SLogEntry = SLogEntryData;

    static constexpr std::size_t kMessageBufferSize = 10240;
    static constexpr int kBacklogLimit = 100;

    /// The process-wide manager, created on first use with its console on the standard output.
    static CLogManager& instance();

    /// A manager of its own (tests); the console writer writes to `consoleStream`.
    explicit CLogManager(std::FILE* consoleStream = stdout);
    ~CLogManager() override;

    void log(const char* source, const char* function, int line, unsigned int typeId, unsigned int errorCode, int level,
             const char* format, ...) __attribute__((format(printf, 8, 9)));
    void writeEntry(const char* source, const char* function, int line, unsigned int typeId, unsigned int errorCode,
                    int level, const char* message);

    void addLogWriter(ILogWriter* writer);
    void removeLogWriter(ILogWriter* writer);
    std::vector<ILogWriter*> logWriters() const;
    void setLogLevel(int level);
    int logLevel() const;

    /// Neither is owned; set them before a report run starts.
    void setLogStore(ILogStore* store);
    void setLogReport(ILogReport* report);
    /// Ends a running report run after its current entry.
    void requestStop();
    std::vector<SLogEntry> backlog() const;

    /// One report run; `start()` runs it on the manager's thread.
    void run() override;

private:
    void replayBacklog();

    QAtomicInt m_level{Info};
    ILogStore* m_store = nullptr;                   // guarded by m_writersLock
    std::unique_ptr<CLogWriter_Console> m_console;  // guarded by m_writersLock
    std::vector<ILogWriter*> m_writers;             // guarded by m_writersLock
    // Standard mutexes rather than Qt's, so that the thread checker sees them.
    mutable std::recursive_mutex m_writersLock;
    mutable std::mutex m_backlogLock;
    ILogReport* m_report = nullptr;  // guarded by m_reportLock
    QAtomicInt m_reportRunning{0};
    std::mutex m_reportLock;
    QAtomicInt m_stopRequested{0};
    std::deque<SLogEntry> m_backlog;  // guarded by m_backlogLock
};

}  // namespace LibKelvra
