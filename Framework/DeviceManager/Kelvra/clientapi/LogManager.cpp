/*
 * Formats log calls, filters them by level and passes them to the registered writers and the
 * store. log first replays entries held back while the store was closed, then formats its own
 * message and gives it to writeEntry, which delivers it or puts it in the backlog and asks the
 * store to reopen. Separate locks cover writers and store, the backlog, and the report; the
 * backlog lock is not held while the writers lock is taken. run feeds stored entries to a report
 * on the manager's thread.
 */
#include "LogManager.h"

#include <QDateTime>
#include <algorithm>
#include <cstdarg>

namespace LibKelvra {

namespace {

// All formats take the same arguments in the same order: function, line, message. Levels without a
// case of their own, Error included, print as ERR.
const char* consoleFormat(int level) {
    switch (level) {
    case CLogManager::Trace: return "TRACE (%s:%d) %s\n";
    case CLogManager::Debug: return "DEBUG (%s:%d) %s\n";
    case CLogManager::Info: return "INFO  (%s:%d) %s\n";
    case CLogManager::Notice: return "NOTIC (%s:%d) %s\n";
    case CLogManager::Warning: return "WARN  (%s:%d) %s\n";
    default: return "ERR   (%s:%d) %s\n";
    }
}

// Passing null for %s or building a std::string from it is undefined, so null text becomes empty
// first.
const char* orEmpty(const char* text) {
    return text ? text : "";
}

}  // namespace

CLogWriter_Console::CLogWriter_Console(std::FILE* stream, CLogManager* manager)
    : m_stream(stream), m_manager(manager) {}

CLogWriter_Console::~CLogWriter_Console() {
    // Without this the manager would keep a pointer to a destroyed writer and call it on the next
    // entry.
    if (m_manager)
        m_manager->removeLogWriter(this);
}

void CLogWriter_Console::log(const char*, const char* function, int line, unsigned int, unsigned int, int level,
                             const char* message) {
    if (!m_stream)
        return;
    std::fprintf(m_stream, consoleFormat(level), orEmpty(function), line, orEmpty(message));
    // Flushed per line, so that what was logged is out of the buffer even if the process ends
    // abruptly afterwards.
    std::fflush(m_stream);
}

CLogManager& CLogManager::instance() {
    // Lives until the process ends: library objects may log while static objects go away.
    static CLogManager* manager = new CLogManager(stdout);
    return *manager;
}

// The built-in console gets no manager pointer, so its destructor does not call back into the
// manager that is being destroyed.
CLogManager::CLogManager(std::FILE* consoleStream) : m_console(std::make_unique<CLogWriter_Console>(consoleStream)) {}

CLogManager::~CLogManager() {
    requestStop();
    // A QThread must not be destroyed while it runs, and run uses the members, so the destructor
    // blocks until it has returned.
    wait();
}

void CLogManager::log(const char* source, const char* function, int line, unsigned int typeId, unsigned int errorCode,
                      int level, const char* format, ...) {
    // Comes first so that older entries reach the store before this one.
    replayBacklog();
    char buffer[kMessageBufferSize];
    buffer[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        // vsnprintf cuts a longer message to 10239 characters plus the terminating zero. A null
        // format skips this and logs an empty message.
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
    }
    writeEntry(source, function, line, typeId, errorCode, level, buffer);
}

void CLogManager::replayBacklog() {
    {
        std::lock_guard<std::recursive_mutex> locker(m_writersLock);
        if (!m_store || !m_store->isOpen())
            return;
    }
    // Taken out under the backlog lock and dispatched after it: a replayed entry that finds
    // the store closed again goes back into the backlog, which takes that lock once more.
    std::deque<SLogEntry> entries;
    {
        std::lock_guard<std::mutex> locker(m_backlogLock);
        // The swap empties the backlog in one step, so two threads replaying at once cannot both
        // take the same entry.
        entries.swap(m_backlog);
    }
    for (const SLogEntry& e : entries)
        writeEntry(e.source.c_str(), e.function.c_str(), e.line, e.typeId, e.errorCode, e.level, e.message.c_str());
}

void CLogManager::writeEntry(const char* source, const char* function, int line, unsigned int typeId,
                             unsigned int errorCode, int level, const char* message) {
    // With the default level Info (2), Debug (1) is dropped here and Notice (3) goes on. Dropped
    // entries do not reach the backlog either.
    if (level < m_level.loadRelaxed())
        return;
    {
        // Held while the writers run, which is what keeps two threads from calling one at the same
        // time. The mutex is recursive, so a writer that calls back into the manager on the same
        // thread does not deadlock.
        std::lock_guard<std::recursive_mutex> locker(m_writersLock);
        if (m_writers.empty()) {
            m_console->log(source, function, line, typeId, errorCode, level, message);
        } else {
            for (ILogWriter* writer : m_writers)
                writer->log(source, function, line, typeId, errorCode, level, message);
        }
        if (m_store && m_store->isOpen()) {
            m_store->write(source, function, line, typeId, errorCode, level, message);
            return;
        }
    }
    // The entry outlives this call, so it owns copies of the caller's strings.
    SLogEntry entry;
    entry.time = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch();
    entry.source = orEmpty(source);
    entry.function = orEmpty(function);
    entry.line = line;
    entry.typeId = typeId;
    entry.errorCode = errorCode;
    entry.level = level;
    entry.message = orEmpty(message);
    {
        // Trace: the backlog grows to 101 entries. From then on 101 > 100 holds, so the newest is
        // removed before the next is added, and the size stays at 101.
        std::lock_guard<std::mutex> locker(m_backlogLock);
        // Keeps the oldest entries and the latest one.
        if (m_backlog.size() > static_cast<std::size_t>(kBacklogLimit))
            m_backlog.pop_back();
        m_backlog.push_back(std::move(entry));
    }
    // The entry is already in the backlog when the reopen is tried. If it succeeds, the next log
    // call replays it.
    std::lock_guard<std::recursive_mutex> locker(m_writersLock);
    if (m_store)
        m_store->reopen();
}

void CLogManager::addLogWriter(ILogWriter* writer) {
    if (!writer)
        return;
    std::lock_guard<std::recursive_mutex> locker(m_writersLock);
    // Adding a writer twice moves it to the end instead of listing it twice, so it still gets each
    // entry once.
    m_writers.erase(std::remove(m_writers.begin(), m_writers.end(), writer), m_writers.end());
    m_writers.push_back(writer);
}

void CLogManager::removeLogWriter(ILogWriter* writer) {
    // Waits for a dispatch running on another thread. Once this returns, the manager no longer
    // holds the pointer and the writer can be destroyed.
    std::lock_guard<std::recursive_mutex> locker(m_writersLock);
    const auto it = std::find(m_writers.begin(), m_writers.end(), writer);
    if (it != m_writers.end())
        m_writers.erase(it);
}

std::vector<ILogWriter*> CLogManager::logWriters() const {
    std::lock_guard<std::recursive_mutex> locker(m_writersLock);
    return m_writers;
}

void CLogManager::setLogLevel(int level) {
    m_level.storeRelaxed(level);
}

int CLogManager::logLevel() const {
    return m_level.loadRelaxed();
}

void CLogManager::setLogStore(ILogStore* store) {
    std::lock_guard<std::recursive_mutex> locker(m_writersLock);
    m_store = store;
}

void CLogManager::setLogReport(ILogReport* report) {
    // A report run holds this lock from start to end, so the call blocks until a current run is
    // over.
    std::lock_guard<std::mutex> locker(m_reportLock);
    m_report = report;
}

void CLogManager::requestStop() {
    m_stopRequested.storeRelaxed(1);
}

std::vector<CLogManager::SLogEntry> CLogManager::backlog() const {
    std::lock_guard<std::mutex> locker(m_backlogLock);
    return std::vector<SLogEntry>(m_backlog.begin(), m_backlog.end());
}

void CLogManager::run() {
    static const char kFunction[] = "LibKelvra::CLogManager::run";
    std::lock_guard<std::mutex> reportLocker(m_reportLock);
    m_reportRunning.storeRelaxed(1);
    // Clears a stop left from earlier, which would otherwise end this run before its first entry.
    m_stopRequested.storeRelaxed(0);
    ILogStore* store = nullptr;
    {
        std::lock_guard<std::recursive_mutex> locker(m_writersLock);
        // The run keeps this pointer and uses it without the writers lock, so the store must stay
        // alive until the run ends, even if setLogStore replaces it meanwhile.
        store = m_store;
    }
    if (!m_report) {
        log("", kFunction, __LINE__, 0, 0, Error, "Failed to open log report: m_pCurrentLogReport is NULL.");
    } else if (m_report->open() == 1) {
        log("", kFunction, __LINE__, 10, 0, Info, "Log report started.");
        int count = 0;
        SLogEntry entry;
        // The stop flag is tested before an entry is fetched, so an entry that was fetched is also
        // processed. Without a store the report is opened and closed with a count of 0.
        while (store && !m_stopRequested.loadRelaxed() && store->nextEntry(entry) == 1) {
            m_report->process(entry);
            ++count;
        }
        log("", kFunction, __LINE__, 10, 0, Info, "Log report finished. Query count: %d.", count);
        m_report->close();
    } else {
        log("", kFunction, __LINE__, 0, 0, Error, "Failed to open log report for processing.");
    }
    // Without a store there is no query to end.
    if (store)
        store->endQuery();
    m_reportRunning.storeRelaxed(0);
}

}  // namespace LibKelvra
